#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "commands/schema/table_ddl.hpp"
#include "table_data_app.hpp"

namespace {

using marovent::Json;
using Result = marovent::Result<Json>;

// get_table_ddl on PostgreSQL reads the saved connection, so each test saves one and connects
// under its identifier.
class PgTableDdl : public PgTableDataTest {
 protected:
  void SetUp() override {}
  ~PgTableDdl() override {
    if (!saved_id.empty()) (void)call("delete_connection", {{"id", saved_id}});
    if (!saved_path.empty()) setenv("PATH", saved_path.c_str(), 1);
  }

  // A saved connection to the fixture database as `user`, opened live with `config`.
  void save_and_connect(const std::string& user, bool store_password, Json config) {
    marovent::testing_env::PgServer pg;
    auto created = ok("create_connection", {{"input",
                                             {{"name", "ddl"},
                                              {"db_type", "postgresql"},
                                              {"host", pg.host},
                                              {"port", pg.port},
                                              {"username", user},
                                              {"database", fixture_db()},
                                              {"tag_ids", Json::array()}}}});
    saved_id = created["id"];
    if (store_password)
      ok("save_connection_password", {{"connectionId", saved_id}, {"password", pg.password}});
    connect(saved_id, config);
  }
  void save_and_connect() {
    save_and_connect(marovent::testing_env::PgServer().user, true, pg_config());
  }
  // As the role let in over TLS by its client certificate alone, opened without a password.
  void save_and_connect_by_certificate() {
    marovent::testing_env::PgServer pg;
    Json config = pg_config();
    config["username"] = pg.cert_user;
    config["password"] = "";
    config["ssl_mode"] = "verify-full";
    config["ssl_ca_path"] = pg.ca_file;
    config["ssl_cert_path"] = pg.client_cert;
    config["ssl_key_path"] = pg.client_key;
    save_and_connect(pg.cert_user, false, config);
  }
  // A pg_dump first on the PATH that answers --version and then runs the shell lines `body`.
  void stub_pg_dump(const std::string& body) {
    auto bin = dir.path() / "stub-bin";
    std::filesystem::create_directories(bin);
    std::ofstream(bin / "pg_dump") << "#!/bin/sh\n[ \"$1\" = --version ] && exit 0\n" << body;
    std::filesystem::permissions(bin / "pg_dump", std::filesystem::perms::owner_all);
    path_is(bin);
  }

  Result ddl(const std::string& schema, const std::string& table) {
    return call("get_table_ddl",
                {{"connectionId", saved_id}, {"schema", schema}, {"table", table}});
  }
  std::string ddl_text(const std::string& schema, const std::string& table) {
    auto r = ddl(schema, table);
    EXPECT_TRUE(r) << schema << "." << table << ": " << r.error();
    return r ? r->get<std::string>() : "";
  }
  // PATH holds only `dir`, for the rest of the test.
  void path_is(const std::filesystem::path& dir) {
    if (saved_path.empty()) saved_path = std::getenv("PATH");
    std::filesystem::create_directories(dir);
    setenv("PATH", dir.c_str(), 1);
  }
  std::string saved_id;
  std::string saved_path;
};

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(PgTableDdl, TheDumpNamesExactlyOneTable) {
  save_and_connect();
  struct Case {
    const char* schema;
    const char* table;
    const char* statement;
    const char* own_column;
    const char* other_column;
  };
  const Case cases[] = {
      {"sales", "orders", "CREATE TABLE sales.orders", "sales_only", "public_only"},
      {"public", "orders", "CREATE TABLE public.orders", "public_only", "sales_only"},
      {"Sales", "Orders", R"(CREATE TABLE "Sales"."Orders")", "mixed_case_only", "sales_only"},
      {"public", "a*b", R"(CREATE TABLE public."a*b")", "star_only", "x_only"},
      {"public", "a.b", R"(CREATE TABLE public."a.b")", "dot_only", "schema_a_only"},
      {"public", "q\"t", R"(CREATE TABLE public."q""t")", "quote_only", "star_only"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.schema) + "." + c.table);
    auto text = ddl_text(c.schema, c.table);
    EXPECT_TRUE(has(text, c.statement)) << text;
    EXPECT_TRUE(has(text, c.own_column)) << text;
    EXPECT_FALSE(has(text, c.other_column)) << text;
    // The dump tool's own meta-commands are gone: the text runs in the editor as it is.
    EXPECT_FALSE(has(text, "\\restrict")) << text;
    EXPECT_FALSE(has(text, "\\unrestrict")) << text;
  }
  // Only those two lines go.
  EXPECT_EQ(marovent::commands::without_restrict_lines(
                "\\restrict abc\n-- x\nCREATE TABLE t ();\n\\unrestrict abc\n\\restricted\n"),
            "-- x\nCREATE TABLE t ();\n\\restricted\n");
  // A long DDL comes back whole and unmasked.
  auto wide = ddl_text("public", "wide");
  EXPECT_GT(wide.size(), 50'000u);
  EXPECT_TRUE(has(wide, "CREATE TABLE public.wide"));
  EXPECT_TRUE(has(wide, "column_with_a_rather_long_name_1200 integer"));
}

TEST_F(PgTableDdl, ATableThatIsNotThereIsTheToolsError) {
  save_and_connect();
  auto r = ddl("public", "absent");
  ASSERT_FALSE(r);
  EXPECT_TRUE(has(r.error(), "no matching tables were found")) << r.error();
}

// A password typed for the session alone, never stored, is the one the dump logs in with: it
// reaches the tool in its environment, never among its arguments.
TEST_F(PgTableDdl, WithoutAStoredPasswordTheDumpUsesTheLiveSessionsOwn) {
  marovent::testing_env::PgServer pg;
  save_and_connect(pg.user, false, pg_config());
  auto text = ddl_text("public", "orders");
  EXPECT_TRUE(has(text, "CREATE TABLE public.orders")) << text;

  auto seen = dir.path() / "seen.txt";
  stub_pg_dump("printf '%s\\n' \"$@\" \"password:$PGPASSWORD\" > '" + seen.string() +
               "'\necho 'CREATE TABLE stub ();'\n");
  EXPECT_EQ(ddl_text("public", "orders"), "CREATE TABLE stub ();\n");
  std::ifstream in(seen);
  std::string arguments((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(has(arguments, "password:" + pg.password + "\n")) << arguments;
  EXPECT_EQ(arguments.find(pg.password), arguments.rfind(pg.password)) << arguments;
}

// A session that needed no password (here a client certificate) gives the dump none: where the
// dump is asked for one, the reply says so rather than passing on the tool's login failure.
TEST_F(PgTableDdl, ADumpThatNeedsAPasswordTheSessionNeverHadSaysSo) {
  save_and_connect_by_certificate();
  stub_pg_dump(
      "echo 'pg_dump: error: connection to server failed: fe_sendauth: no password supplied' "
      ">&2\nexit 1\n");
  EXPECT_EQ(ddl("public", "orders"),
            Result(marovent::fail("pg_dump needs a password for this connection, and the "
                                  "connection was opened without one")));
}

TEST_F(PgTableDdl, TheToolIsLookedForOnThePathThenAmongTheBundledOnes) {
  save_and_connect();
  path_is(dir.path() / "empty-path");
  EXPECT_EQ(ddl("public", "orders"),
            Result(marovent::fail("pg_dump not found. Install PostgreSQL client tools or use the "
                                  "bundled tools to copy table schema.")));
}

TEST_F(PgTableDdl, TheToolsErrorTextIsMaskedAndCut) {
  save_and_connect();
  stub_pg_dump(
      "printf 'connect failed password=hunter2 for postgres://u:pw@db/x ' >&2\n"
      "/usr/bin/head -c 600 /dev/zero | /usr/bin/tr '\\0' e >&2\n"
      "exit 1\n");
  auto r = ddl("public", "orders");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().size(), 400u);
  EXPECT_TRUE(r.error().starts_with("connect failed [redacted] for [redacted-url:///x eee"))
      << r.error();
  EXPECT_TRUE(r.error().ends_with("eee...")) << r.error();
  EXPECT_FALSE(has(r.error(), "hunter2"));
}

TEST_F(PgTableDdl, TheDumpUsesTheLiveConnectionsTls) {
  // This role is let in only over TLS with its client certificate, which the dump can only
  // have from the live connection.
  save_and_connect_by_certificate();
  auto text = ddl_text("public", "orders");
  EXPECT_TRUE(has(text, "CREATE TABLE public.orders")) << text;
}

TEST_F(PgTableDdl, AnUnknownOrUnsavedConnection) {
  EXPECT_EQ(call("get_table_ddl", {{"connectionId", "x"}, {"schema", "s"}, {"table", "t"}}),
            Result(marovent::fail("Connection not found")));
  connect("live-only", pg_config());
  EXPECT_EQ(call("get_table_ddl", {{"connectionId", "live-only"}, {"schema", "s"}, {"table", "t"}}),
            Result(marovent::fail("connection live-only not found")));
}

}  // namespace
