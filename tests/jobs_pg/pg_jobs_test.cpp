#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <regex>

#include "../jobs/fake_tools.hpp"
#include "../jobs/unreadable_inputs.hpp"
#include "../pg/fixture_db.hpp"
#include "../support/lonely_fifo.hpp"
#include "db/dialect/sql_quote.hpp"
#include "db/jobs/tools/pg_partitions.hpp"
#include "util/child_process.hpp"

namespace {

using marovent::Json;
using Args = std::vector<std::string>;
namespace env = marovent::testing_env;

// The PostgreSQL jobs with the real tools against the loopback server, over TLS checked as
// verify-full. Each test gets two fresh databases.
class PgJobs : public FakeToolsTest {
 protected:
  PgJobs() {
    setenv("PATH", original_path.c_str(), 1);
    for (const auto& name : {source_db, target_db}) {
      admin_sql(fmt::format("DROP DATABASE IF EXISTS \"{}\" WITH (FORCE)", name));
      admin_sql(fmt::format("CREATE DATABASE \"{}\"", name));
    }
    sql(source_db,
        "CREATE TABLE items (id int PRIMARY KEY, label text NOT NULL);"
        "INSERT INTO items SELECT g, 'item ' || g FROM generate_series(1, 2000) g;"
        "CREATE VIEW even_items AS SELECT * FROM items WHERE id % 2 = 0;"
        "CREATE SEQUENCE tickets START 42;");
    source = connection("source", source_db);
    target = connection("target", target_db);
  }
  ~PgJobs() override {
    for (const auto& name : {source_db, target_db})
      admin_sql(fmt::format("DROP DATABASE IF EXISTS \"{}\" WITH (FORCE)", name));
  }
  void admin_sql(const std::string& text) {
    auto admin = env::pg_open(pg, pg.database);
    auto e = env::pg_run_script(admin.get(), text);
    ASSERT_EQ(e, "") << text;
  }
  void sql(const std::string& db, const std::string& text) {
    auto conn = env::pg_open(pg, db);
    auto e = env::pg_run_script(conn.get(), text);
    ASSERT_EQ(e, "") << text;
  }
  std::string scalar(const std::string& db, const std::string& query) {
    auto conn = env::pg_open(pg, db);
    return env::pg_scalar(conn.get(), query.c_str());
  }
  // What a restore must have brought over: rows, the view and the sequence.
  std::string picture(const std::string& db) {
    return scalar(db,
                  "SELECT (SELECT count(*) || '/' || sum(id) || '/' || max(label) FROM items) || "
                  "'/' || (SELECT count(*) FROM even_items) || '/' || "
                  "(SELECT last_value FROM tickets)");
  }
  // A saved connection to `db` with no password kept for it.
  std::string without_password(const std::string& name, const std::string& db) {
    return save({{"name", name},
                 {"db_type", "postgresql"},
                 {"host", pg.host},
                 {"port", pg.port},
                 {"username", pg.user},
                 {"database", db},
                 {"ssl_mode", "verify-full"},
                 {"ssl_ca_path", pg.ca_file}});
  }
  std::string connection(const std::string& name, const std::string& db,
                         const std::string& password = "") {
    std::string id = without_password(name, db);
    auto saved =
        call("save_connection_password",
             {{"connectionId", id}, {"password", password.empty() ? pg.password : password}});
    EXPECT_TRUE(saved) << saved.error();
    return id;
  }
  Json dump(const std::string& id, const std::string& format, const std::string& file) {
    return job("pg_dump",
               {{"connectionId", id},
                {"options", {{"format", format}, {"filePath", file}, {"noOwner", true}}}});
  }
  Json restore(const std::string& id, const std::string& format, const std::string& file) {
    return job("pg_restore",
               {{"connectionId", id},
                {"options", {{"format", format}, {"filePath", file}, {"clean", true}}}});
  }
  static std::string shell_word(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }
  // Every user table of `db`, as schema.table, in order.
  std::string tables_of(const std::string& db) {
    return scalar(db,
                  "SELECT coalesce(string_agg(n.nspname || '.' || c.relname, ',' ORDER BY "
                  "n.nspname, c.relname), '') FROM pg_class c JOIN pg_namespace n ON n.oid = "
                  "c.relnamespace WHERE c.relkind = 'r' AND n.nspname NOT IN ('pg_catalog', "
                  "'information_schema') AND n.nspname NOT LIKE 'pg_toast%'");
  }
  // The target without any schema of its own but an empty public.
  void empty_target() {
    sql(target_db,
        "DO $$DECLARE s text; BEGIN FOR s IN SELECT nspname FROM pg_namespace WHERE nspname NOT "
        "LIKE 'pg\\_%' AND nspname <> 'information_schema' LOOP EXECUTE 'DROP SCHEMA ' || "
        "quote_ident(s) || ' CASCADE'; END LOOP; CREATE SCHEMA public; END$$");
  }
  std::string bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The definitions of `db` as pg_dump prints them, without the key of its restricted mode,
  // which differs from run to run.
  std::string definitions(const std::string& db) {
    auto run = marovent::run_child(
        {{"pg_dump", "--schema-only", "--host=" + pg.host, fmt::format("--port={}", pg.port),
          "--username=" + pg.user, "--dbname=" + db},
         {{"PGPASSWORD", pg.password}, {"PGSSLMODE", "require"}}});
    EXPECT_TRUE(run && run->succeeded()) << (run ? run->err : run.error());
    std::istringstream lines(run ? run->out : "");
    std::string kept;
    for (std::string line; std::getline(lines, line);)
      if (!line.starts_with("\\restrict ") && !line.starts_with("\\unrestrict "))
        kept += line + "\n";
    return kept;
  }
  // Partitioned tables as a user builds them: a partition that is itself partitioned, a default
  // partition, keys and a unique constraint on the parent, foreign keys to the parent and to a
  // partition, an identity column, a serial, a view over the parent.
  void partitioned_source() {
    sql(source_db, R"(
      CREATE TABLE regions (code text PRIMARY KEY);
      INSERT INTO regions VALUES ('eu'), ('us'), ('ap');
      CREATE TABLE sales (id serial, region text NOT NULL REFERENCES regions, amount int,
                          PRIMARY KEY (id, region), UNIQUE (id, region, amount))
        PARTITION BY LIST (region);
      CREATE TABLE sales_eu PARTITION OF sales FOR VALUES IN ('eu');
      CREATE TABLE sales_us PARTITION OF sales FOR VALUES IN ('us') PARTITION BY HASH (id);
      CREATE TABLE sales_us_0 PARTITION OF sales_us FOR VALUES WITH (MODULUS 2, REMAINDER 0);
      CREATE TABLE sales_us_1 PARTITION OF sales_us FOR VALUES WITH (MODULUS 2, REMAINDER 1);
      CREATE TABLE sales_rest PARTITION OF sales DEFAULT;
      CREATE INDEX ON sales (amount);
      INSERT INTO sales (region, amount)
        SELECT (ARRAY['eu', 'us', 'ap'])[g % 3 + 1], g FROM generate_series(1, 600) g;
      CREATE TABLE refunds (id int, region text, FOREIGN KEY (id, region) REFERENCES sales);
      INSERT INTO refunds SELECT id, region FROM sales WHERE id <= 30;
      CREATE TABLE us_notes (id int, region text, FOREIGN KEY (id, region) REFERENCES sales_us);
      INSERT INTO us_notes SELECT id, region FROM sales WHERE region = 'us' AND id <= 60;
      CREATE SCHEMA events;
      CREATE TABLE events.log (at date NOT NULL, n bigint GENERATED ALWAYS AS IDENTITY,
                               PRIMARY KEY (at, n)) PARTITION BY RANGE (at);
      CREATE TABLE events.log_2024 PARTITION OF events.log
        FOR VALUES FROM ('2024-01-01') TO ('2025-01-01');
      INSERT INTO events.log (at) SELECT date '2024-01-01' + g FROM generate_series(0, 99) g;
      CREATE VIEW sales_by_region AS SELECT region, count(*) FROM sales GROUP BY region;)");
  }
  // Rows of each table of partitioned_source, read through the parents.
  std::string partitioned_rows(const std::string& db) {
    return scalar(db,
                  "SELECT (SELECT count(*) || '/' || sum(id) || '/' || sum(amount) FROM sales) || "
                  "'/' || (SELECT count(*) FROM sales_us_1) || '/' || (SELECT count(*) FROM "
                  "refunds) || '/' || (SELECT count(*) FROM us_notes) || '/' || (SELECT count(*) "
                  "|| '/' || max(n) FROM events.log)");
  }

  env::PgServer pg;
  std::string source_db = "marovent_jobs_source";
  std::string target_db = "marovent_jobs_target";
  std::string source, target;
};

TEST_F(PgJobs, EveryFormatDumpsAndRestores) {
  std::string expected = picture(source_db);
  EXPECT_EQ(expected, "2000/2001000/item 999/1000/42");
  for (const char* format : {"plain", "custom", "tar", "directory"}) {
    std::string file = (dir.path() / (std::string("dump.") + format)).string();
    auto dumped = dump(source, format, file);
    ASSERT_EQ(dumped["status"], "completed") << format << dumped.dump();
    admin_sql(fmt::format("DROP DATABASE \"{}\" WITH (FORCE)", target_db));
    admin_sql(fmt::format("CREATE DATABASE \"{}\"", target_db));
    auto restored = restore(target, format, file);
    ASSERT_EQ(restored["status"], "completed") << format << restored.dump();
    EXPECT_EQ(picture(target_db), expected) << format;
  }
}

// psql runs a script whole: a schema chosen for a plain restore is refused before anything
// runs, where it used to restore every schema and report completed.
TEST_F(PgJobs, APlainRestoreWithASchemaIsRefusedAndWritesNothing) {
  std::string file = (dir.path() / "dump.sql").string();
  ASSERT_EQ(dump(source, "plain", file)["status"], "completed");
  auto event =
      job("pg_restore",
          {{"connectionId", target},
           {"options",
            {{"format", "plain"}, {"filePath", file}, {"clean", false}, {"schema", "public"}}}});
  EXPECT_EQ(event["status"], "failed") << event.dump();
  EXPECT_EQ(error_of(event),
            "a plain script restores whole; a schema can be chosen for custom, tar and directory "
            "archives");
  EXPECT_EQ(tables_of(target_db), "");
}

TEST_F(PgJobs, ABrokenArchiveLeavesTheTargetAsItWas) {
  std::string file = (dir.path() / "full.dump").string();
  ASSERT_EQ(dump(source, "custom", file)["status"], "completed");
  ASSERT_EQ(restore(target, "custom", file)["status"], "completed");
  sql(target_db, "INSERT INTO items VALUES (5000, 'target only')");
  std::string before = picture(target_db);
  std::string whole = bytes(file);
  std::string half = (dir.path() / "half.dump").string();
  std::ofstream(half, std::ios::binary) << whole.substr(0, whole.size() / 2);
  auto event = restore(target, "custom", half);
  EXPECT_EQ(event["status"], "failed");
  EXPECT_EQ(picture(target_db), before);
  EXPECT_EQ(scalar(target_db, "SELECT label FROM items WHERE id = 5000"), "target only");

  // A failing plain script creates nothing.
  std::string script = (dir.path() / "bad.sql").string();
  std::ofstream(script) << "CREATE TABLE made_first (a int);\nSELECT no_such_column;\n";
  auto plain = restore(target, "plain", script);
  EXPECT_EQ(plain["status"], "failed");
  EXPECT_NE(plain["error"].get<std::string>().find("no_such_column"), std::string::npos);
  EXPECT_EQ(scalar(target_db, "SELECT count(*) FROM pg_class WHERE relname = 'made_first'"), "0");
}

TEST_F(PgJobs, SyncCopiesAndBlamesTheRightTool) {
  auto copied = job(
      "db_sync", {{"options", {{"sourceConnectionId", source}, {"targetConnectionId", target}}}});
  ASSERT_EQ(copied["status"], "completed") << copied.dump();
  EXPECT_EQ(picture(target_db), picture(source_db));

  std::string locked_out = connection("wrong", target_db, "not-the-password");
  auto refused =
      job("db_sync",
          {{"options", {{"sourceConnectionId", source}, {"targetConnectionId", locked_out}}}});
  ASSERT_EQ(refused["status"], "failed");
  EXPECT_TRUE(refused["error"].get<std::string>().starts_with("pg_restore failed: "))
      << refused["error"];
}

// A clean copy drops a partition's keys only after its parent's: a partitioned database copies
// again and again, each time equal to its source in definitions and rows.
TEST_F(PgJobs, APartitionedDatabaseCopiesAgainAndAgain) {
  partitioned_source();
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    auto copied = job(
        "db_sync", {{"options", {{"sourceConnectionId", source}, {"targetConnectionId", target}}}});
    ASSERT_EQ(copied["status"], "completed") << copied.dump();
    EXPECT_EQ(definitions(target_db), definitions(source_db));
    EXPECT_EQ(partitioned_rows(target_db), partitioned_rows(source_db));
    sql(source_db,
        "INSERT INTO sales (region, amount) VALUES ('us', 1000); "
        "INSERT INTO events.log (at) VALUES ('2024-12-31')");
  }
  // A copy of one schema repeats as well.
  sql(source_db, "INSERT INTO events.log (at) VALUES ('2024-06-30')");
  for (int round = 1; round <= 2; ++round) {
    auto copied = job(
        "db_sync",
        {{"options",
          {{"sourceConnectionId", source}, {"targetConnectionId", target}, {"schema", "events"}}}});
    ASSERT_EQ(copied["status"], "completed") << copied.dump();
  }
  EXPECT_EQ(definitions(target_db), definitions(source_db));
  auto events = [&](const std::string& db) {
    return scalar(db, "SELECT count(*) || '/' || max(n) FROM events.log");
  };
  EXPECT_EQ(events(target_db), events(source_db));
}

// A clean restore over what an earlier restore left drops a parent's keys and indexes before
// its partitions': restored again and again, in each archive format and of one schema, the
// target equals the source in definitions and rows.
TEST_F(PgJobs, APartitionedDatabaseRestoresCleanAgainAndAgain) {
  partitioned_source();
  for (const char* format : {"custom", "tar", "directory"}) {
    SCOPED_TRACE(format);
    std::string file = (dir.path() / (std::string("whole.") + format)).string();
    ASSERT_EQ(dump(source, format, file)["status"], "completed");
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE(round);
      auto restored = restore(target, format, file);
      ASSERT_EQ(restored["status"], "completed") << restored.dump();
      EXPECT_EQ(definitions(target_db), definitions(source_db));
      EXPECT_EQ(partitioned_rows(target_db), partitioned_rows(source_db));
    }
  }
  std::string file = (dir.path() / "events.dump").string();
  ASSERT_EQ(dump(source, "custom", file)["status"], "completed");
  for (int round = 1; round <= 2; ++round) {
    auto restored =
        job("pg_restore",
            {{"connectionId", target},
             {"options",
              {{"format", "custom"}, {"filePath", file}, {"clean", true}, {"schema", "events"}}}});
    ASSERT_EQ(restored["status"], "completed") << restored.dump();
  }
  EXPECT_EQ(definitions(target_db), definitions(source_db));
  EXPECT_EQ(partitioned_rows(target_db), partitioned_rows(source_db));
}

// The table of contents of a clean restore: attached keys and indexes, found by the names
// INDEX ATTACH entries give (names may hold spaces), go ahead of the first key or index; the
// rest keeps its order.
TEST(PgRestoreList, AttachedKeysAndIndexesGoFirst) {
  const std::string list =
      ";\n; Archive created at 2026-01-01\n;\n"
      "215; 1259 16435 TABLE public m owner\n"
      "3397; 0 16445 TABLE DATA public m1 owner\n"
      "3223; 2606 16439 CONSTRAINT public m m_pkey owner\n"
      "3228; 2606 16444 CONSTRAINT public m one m one_pkey owner\n"
      "3221; 1259 16460 INDEX public m_k owner\n"
      "3226; 1259 16461 INDEX public m1 k idx owner\n"
      "3227; 1259 16462 INDEX public lone owner\n"
      "3241; 0 0 INDEX ATTACH public m1 k idx owner\n"
      "3243; 0 0 INDEX ATTACH public m one_pkey owner\n"
      "3253; 2606 16473 FK CONSTRAINT public r r_fkey owner\n";
  EXPECT_EQ(marovent::db::pg_clean_restore_list(list),
            ";\n; Archive created at 2026-01-01\n;\n"
            "215; 1259 16435 TABLE public m owner\n"
            "3397; 0 16445 TABLE DATA public m1 owner\n"
            "3228; 2606 16444 CONSTRAINT public m one m one_pkey owner\n"
            "3226; 1259 16461 INDEX public m1 k idx owner\n"
            "3223; 2606 16439 CONSTRAINT public m m_pkey owner\n"
            "3221; 1259 16460 INDEX public m_k owner\n"
            "3227; 1259 16462 INDEX public lone owner\n"
            "3241; 0 0 INDEX ATTACH public m1 k idx owner\n"
            "3243; 0 0 INDEX ATTACH public m one_pkey owner\n"
            "3253; 2606 16473 FK CONSTRAINT public r r_fkey owner\n");
  EXPECT_EQ(marovent::db::pg_clean_restore_list("1; 0 0 TABLE public t owner\n"),
            "1; 0 0 TABLE public t owner\n");
}

// A partitioned table chosen by name brings its partitions, all levels of them, and the
// sequence of its serial column: restored into an empty database, or copied into one, the
// parent gives the rows it gives in the source, and its next id follows the source's.
TEST_F(PgJobs, AChosenPartitionedTableBringsItsPartitions) {
  partitioned_source();
  auto rows = [&](const std::string& db) {
    return scalar(db, "SELECT count(*) || '/' || sum(id) || '/' || sum(amount) FROM sales");
  };
  const std::string expected = rows(source_db);
  ASSERT_EQ(expected, "600/180300/180300");
  auto next_id = [&](const std::string& db) {
    return scalar(db, "INSERT INTO sales (region, amount) VALUES ('eu', 1) RETURNING id");
  };
  std::string file = (dir.path() / "sales.dump").string();
  for (const char* format : {"custom", "plain"}) {
    SCOPED_TRACE(format);
    auto dumped = job("pg_dump", {{"connectionId", source},
                                  {"options",
                                   {{"format", format},
                                    {"filePath", file},
                                    {"tables", {"regions", "sales"}},
                                    {"noOwner", true}}}});
    ASSERT_EQ(dumped["status"], "completed") << dumped.dump();
    empty_target();
    auto restored = restore(target, format, file);
    ASSERT_EQ(restored["status"], "completed") << restored.dump();
    EXPECT_EQ(rows(target_db), expected);
    EXPECT_EQ(scalar(target_db, "SELECT count(*) FROM sales_us_1"),
              scalar(source_db, "SELECT count(*) FROM sales_us_1"));
    EXPECT_EQ(next_id(target_db), "601");
  }
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    if (round == 1) empty_target();
    auto copied = job("db_sync", {{"options",
                                   {{"sourceConnectionId", source},
                                    {"targetConnectionId", target},
                                    {"tables", {"regions", "sales"}}}}});
    ASSERT_EQ(copied["status"], "completed") << copied.dump();
    EXPECT_EQ(rows(target_db), expected);
  }
  // Through its schema, a chosen partitioned table with an identity column.
  auto events = job("pg_dump", {{"connectionId", source},
                                {"options",
                                 {{"format", "custom"},
                                  {"filePath", file},
                                  {"schema", "events"},
                                  {"tables", {"log"}},
                                  {"noOwner", true}}}});
  ASSERT_EQ(events["status"], "completed") << events.dump();
  empty_target();
  sql(target_db, "CREATE SCHEMA events");
  ASSERT_EQ(restore(target, "custom", file)["status"], "completed");
  EXPECT_EQ(scalar(target_db, "SELECT count(*) FROM events.log"), "100");
}

TEST_F(PgJobs, AFailedDumpKeepsTheOldFile) {
  std::string file = (dir.path() / "keep.dump").string();
  ASSERT_EQ(dump(source, "custom", file)["status"], "completed");
  std::string old = bytes(file);
  std::string locked_out = connection("wrong", source_db, "not-the-password");
  for (const char* format : {"custom", "plain"}) {
    auto event = dump(locked_out, format, file);
    EXPECT_EQ(event["status"], "failed") << format;
    EXPECT_EQ(bytes(file), old) << format;
  }
}

TEST_F(PgJobs, TlsIsCheckedAsSaved) {
  // The same server under another address: its certificate does not name it.
  std::string other = save({{"name", "other"},
                            {"db_type", "postgresql"},
                            {"host", pg.other_name_host},
                            {"port", pg.port},
                            {"username", pg.user},
                            {"database", source_db},
                            {"ssl_mode", "verify-full"},
                            {"ssl_ca_path", pg.ca_file}});
  auto event = dump(other, "custom", (dir.path() / "x.dump").string());
  EXPECT_EQ(event["status"], "failed");
  std::string bad_ca = save({{"name", "bad"},
                             {"db_type", "postgresql"},
                             {"host", pg.host},
                             {"port", pg.port},
                             {"username", pg.user},
                             {"database", source_db},
                             {"ssl_mode", "verify-ca"},
                             {"ssl_ca_path", (dir.path() / "missing.pem").string()}});
  auto missing = dump(bad_ca, "custom", (dir.path() / "y.dump").string());
  EXPECT_EQ(missing["status"], "failed");
}

TEST_F(PgJobs, ATlsModeIsRefusedByAServerWithoutTls) {
  // The same roles on a copy of the cluster with TLS off.
  auto on_plain = [&](const char* mode) {
    return save({{"name", mode},
                 {"db_type", "postgresql"},
                 {"host", pg.host},
                 {"port", pg.plain_port},
                 {"username", pg.user},
                 {"database", pg.database},
                 {"ssl_mode", mode},
                 {"ssl_ca_path", pg.ca_file}});
  };
  for (const char* mode : {"require", "verify-ca", "verify-full"}) {
    std::string file = (dir.path() / "plain.dump").string();
    auto event = dump(on_plain(mode), "custom", file);
    EXPECT_EQ(event["status"], "failed") << mode;
    EXPECT_NE(event["error"].get<std::string>().find("SSL"), std::string::npos) << event["error"];
    EXPECT_FALSE(std::filesystem::exists(file)) << mode;
  }
  std::string id = on_plain("disable");
  ASSERT_TRUE(call("save_connection_password", {{"connectionId", id}, {"password", pg.password}}));
  auto clear = dump(id, "custom", (dir.path() / "clear.dump").string());
  EXPECT_EQ(clear["status"], "completed") << clear.dump();
}

// A role that logs in with its certificate only and owns both databases, without being a
// superuser: dump, restore and copy with its rights alone.
TEST_F(PgJobs, TheCertificateRoleCopiesItsOwnDatabases) {
  const std::string first = "marovent_jobs_cert_first", second = "marovent_jobs_cert_second";
  for (const auto& name : {first, second}) {
    admin_sql(fmt::format("DROP DATABASE IF EXISTS \"{}\" WITH (FORCE)", name));
    admin_sql(fmt::format("CREATE DATABASE \"{}\" OWNER {}", name, pg.cert_user));
  }
  sql(first, fmt::format("SET ROLE {}; CREATE TABLE owned (id int PRIMARY KEY, note text);"
                         "INSERT INTO owned SELECT g, 'n' || g FROM generate_series(1, 300) g;",
                         pg.cert_user));
  auto by_certificate = [&](const std::string& name, const std::string& db, bool with_cert) {
    Json input = {{"name", name},
                  {"db_type", "postgresql"},
                  {"host", pg.host},
                  {"port", pg.port},
                  {"username", pg.cert_user},
                  {"database", db},
                  {"ssl_mode", "verify-full"},
                  {"ssl_ca_path", pg.ca_file}};
    if (with_cert) {
      input["ssl_cert_path"] = pg.client_cert;
      input["ssl_key_path"] = pg.client_key;
    }
    return save(input);
  };
  std::string from = by_certificate("first", first, true);
  std::string into = by_certificate("second", second, true);
  auto owned = [&](const std::string& db) {
    return scalar(db,
                  "SELECT count(*) || '/' || sum(id) || '/' || pg_get_userbyid(relowner) "
                  "FROM owned, pg_class WHERE relname = 'owned' GROUP BY relowner");
  };
  std::string expected = "300/45150/" + pg.cert_user;
  ASSERT_EQ(owned(first), expected);

  std::string file = (dir.path() / "cert.dump").string();
  auto dumped = dump(from, "custom", file);
  ASSERT_EQ(dumped["status"], "completed") << dumped.dump();
  auto restored = restore(into, "custom", file);
  ASSERT_EQ(restored["status"], "completed") << restored.dump();
  EXPECT_EQ(owned(second), expected);

  sql(first, fmt::format("SET ROLE {}; INSERT INTO owned VALUES (1000, 'late')", pg.cert_user));
  auto copied =
      job("db_sync", {{"options", {{"sourceConnectionId", from}, {"targetConnectionId", into}}}});
  ASSERT_EQ(copied["status"], "completed") << copied.dump();
  EXPECT_EQ(owned(second), "301/46150/" + pg.cert_user);

  // Without the certificate the server refuses the role.
  auto refused = dump(by_certificate("bare", first, false), "custom", file);
  EXPECT_EQ(refused["status"], "failed");
  for (const auto& name : {first, second})
    admin_sql(fmt::format("DROP DATABASE IF EXISTS \"{}\" WITH (FORCE)", name));
}

// A dump tool that writes part of its output and fails: nothing reports success, no part of
// the output is left behind, and a copy fed half an archive leaves its target as it was.
TEST_F(PgJobs, AHalfWrittenDumpLeavesNothingBehind) {
  std::string real_dump = fmt::format("PATH={} pg_dump", shell_word(original_path));
  std::filesystem::create_directories(dir.path() / "cut");
  setenv("PATH", ((dir.path() / "cut").string() + ":" + original_path).c_str(), 1);
  write_script(dir.path() / "cut" / "pg_dump",
               real_dump + " \"$@\" || exit 9\necho 'pg_dump: error: connection lost' >&2\nexit 1");
  std::filesystem::create_directories(dir.path() / "out");
  for (const char* format : {"plain", "custom", "directory"}) {
    std::string file = (dir.path() / "out" / (std::string("cut.") + format)).string();
    auto event = dump(source, format, file);
    EXPECT_EQ(event["status"], "failed") << format;
    EXPECT_EQ(event["error"], "pg_dump: error: connection lost\n") << format;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "out")) << format;
  }

  std::string archive = (dir.path() / "whole.dump").string();
  setenv("PATH", original_path.c_str(), 1);
  ASSERT_EQ(dump(source, "custom", archive)["status"], "completed");
  ASSERT_EQ(restore(target, "custom", archive)["status"], "completed");
  sql(target_db, "INSERT INTO items VALUES (5000, 'target only')");
  std::string before = picture(target_db);
  setenv("PATH", ((dir.path() / "cut").string() + ":" + original_path).c_str(), 1);
  // The copy's own script, cut in the middle of its rows: what psql read of it is not kept.
  std::string whole_script = (dir.path() / "whole.sql").string();
  write_script(dir.path() / "cut" / "pg_dump",
               fmt::format("{} \"$@\" > {} || exit 9\nhead -c $(($(wc -c < {}) / 2)) {}\n"
                           "echo 'pg_dump: error: connection lost' >&2\nexit 1",
                           real_dump, shell_word(whole_script), shell_word(whole_script),
                           shell_word(whole_script)));
  auto copied = job(
      "db_sync", {{"options", {{"sourceConnectionId", source}, {"targetConnectionId", target}}}});
  EXPECT_EQ(copied["status"], "failed");
  EXPECT_EQ(copied["error"], "pg_dump failed: pg_dump: error: connection lost\n");
  EXPECT_EQ(picture(target_db), before);
  EXPECT_EQ(scalar(target_db, "SELECT label FROM items WHERE id = 5000"), "target only");
}

// The real tools behind recording stand-ins: the stored password reaches each of them in
// PGPASSWORD, and none of their arguments, which every user of the machine can read, holds it.
TEST_F(PgJobs, ThePasswordTravelsOnlyInTheEnvironment) {
  setenv("PATH", (bin.string() + ":" + original_path).c_str(), 1);
  for (const char* tool : {"pg_dump", "pg_restore", "psql"})
    behave(tool, fmt::format("PATH={} exec {} \"$@\"", shell_word(original_path), tool));
  std::string archive = (dir.path() / "secret.dump").string();
  std::string script = (dir.path() / "secret.sql").string();
  ASSERT_EQ(dump(source, "custom", archive)["status"], "completed");
  ASSERT_EQ(dump(source, "plain", script)["status"], "completed");
  auto check = [&](const char* tool) {
    ASSERT_TRUE(ran(tool)) << tool;
    for (const auto& arg : argv(tool))
      EXPECT_EQ(arg.find(pg.password), std::string::npos) << tool << ": " << arg;
    EXPECT_NE(("\n" + recorded(tool, "env")).find("\nPGPASSWORD=" + pg.password + "\n"),
              std::string::npos)
        << tool;
  };
  check("pg_dump");
  ASSERT_EQ(restore(target, "custom", archive)["status"], "completed");
  check("pg_restore");
  admin_sql(fmt::format("DROP DATABASE \"{}\" WITH (FORCE)", target_db));
  admin_sql(fmt::format("CREATE DATABASE \"{}\"", target_db));
  ASSERT_EQ(restore(target, "plain", script)["status"], "completed");
  check("psql");
  std::filesystem::remove_all(log / "pg_dump");
  std::filesystem::remove_all(log / "psql");
  auto copied = job(
      "db_sync", {{"options", {{"sourceConnectionId", source}, {"targetConnectionId", target}}}});
  ASSERT_EQ(copied["status"], "completed") << copied.dump();
  check("pg_dump");
  check("psql");
  EXPECT_EQ(picture(target_db), picture(source_db));
}

TEST_F(PgJobs, ADatabaseNameThatLooksLikeOptions) {
  std::string odd = "a=b'c";
  admin_sql("DROP DATABASE IF EXISTS \"a=b'c\" WITH (FORCE)");
  admin_sql("CREATE DATABASE \"a=b'c\"");
  sql(odd, "CREATE TABLE marker (x int); INSERT INTO marker VALUES (7);");
  std::string id = connection("odd", odd);
  std::string file = (dir.path() / "odd.sql").string();
  auto event = dump(id, "plain", file);
  EXPECT_EQ(event["status"], "completed") << event.dump();
  EXPECT_NE(bytes(file).find("CREATE TABLE public.marker"), std::string::npos);
  admin_sql("DROP DATABASE \"a=b'c\" WITH (FORCE)");
}

// A backup replaces its file as an export does: a private backup stays private, a link stays a
// link and its file gets the backup, and what is not a regular file is never replaced.
TEST_F(PgJobs, ABackupReplacesOnlyARegularFileAndKeepsItsMode) {
  auto places = backup_places(dir.path(), ".dump");
  mode_t old_umask = ::umask(022);
  for (const char* format : {"custom", "plain"}) {
    for (const auto& path : {places.file, places.link}) {
      std::ofstream(places.file) << "old backup";
      ASSERT_EQ(::chmod(places.file.c_str(), 0600), 0);
      auto event = dump(source, format, path.string());
      EXPECT_EQ(event["status"], "completed") << format << path << event.dump();
      EXPECT_TRUE(std::filesystem::is_symlink(places.link));
      EXPECT_NE(bytes(places.file.string()).find("items"), std::string::npos) << format << path;
      EXPECT_EQ(mode_of(places.file), 0600u) << format << path;
    }
    auto refused = dump(source, format, places.fifo.string());
    EXPECT_EQ(refused["error"],
              "cannot create \"" + places.fifo.string() + "\": not a regular file")
        << format;
  }
  ::umask(old_umask);
  EXPECT_TRUE(is_named_pipe(places.fifo));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "real"), {}), 1);
}

// What keeps a dump from its target is found before pg_dump starts, and the message names the
// target: a folder that is not empty, a folder that is missing, a folder in a file's place.
TEST_F(PgJobs, AnUnwritableTargetIsNamedBeforeTheDumpRuns) {
  namespace fs = std::filesystem;
  setenv("PATH", (bin.string() + ":" + original_path).c_str(), 1);
  behave("pg_dump", fmt::format("PATH={} exec pg_dump \"$@\"", shell_word(original_path)));
  fs::path full = dir.path() / "full";
  fs::create_directories(full);
  std::ofstream(full / "keep") << "kept";
  fs::path missing = dir.path() / "missing" / "x.dump";
  fs::path folder = dir.path() / "folder";
  fs::create_directories(folder);
  struct Case {
    const char* format;
    fs::path path;
    std::string reason;
  };
  for (const auto& c :
       {Case{"directory", full, "Directory not empty"},
        Case{"directory", missing, "No such file or directory"},
        Case{"custom", missing, "No such file or directory"},
        Case{"custom", folder, "Is a directory"}, Case{"plain", folder, "Is a directory"}}) {
    auto event = dump(source, c.format, c.path.string());
    EXPECT_EQ(event["error"], "cannot create \"" + c.path.string() + "\": " + c.reason)
        << c.format << c.path;
  }
  EXPECT_FALSE(ran("pg_dump"));
  EXPECT_EQ(bytes((full / "keep").string()), "kept");
  EXPECT_EQ(std::distance(fs::directory_iterator(full), {}), 1);
  EXPECT_TRUE(fs::is_empty(folder));

  // An empty folder takes a directory archive, which restores.
  setenv("PATH", original_path.c_str(), 1);
  auto dumped = dump(source, "directory", folder.string());
  ASSERT_EQ(dumped["status"], "completed") << dumped.dump();
  EXPECT_TRUE(fs::exists(folder / "toc.dat"));
  auto restored = restore(target, "directory", folder.string());
  ASSERT_EQ(restored["status"], "completed") << restored.dump();
  EXPECT_EQ(picture(target_db), picture(source_db));
}

// Chosen schemas and tables are names, not patterns: letter case, "*", "." and a double quote
// are taken as they are, and the look-alikes beside them stay out of the backup and the copy.
TEST_F(PgJobs, AChosenSchemaOrTableIsThatNameExactly) {
  sql(source_db,
      R"(DROP TABLE items CASCADE;
         CREATE SCHEMA "MixedCase"; CREATE SCHEMA mixedcase; CREATE SCHEMA "x*"; CREATE SCHEMA xavier;
         CREATE SCHEMA "a.b"; CREATE SCHEMA a; CREATE SCHEMA b; CREATE SCHEMA "q""uote";
         CREATE SCHEMA quote; CREATE SCHEMA plain;
         CREATE TABLE "MixedCase".t (x int); CREATE TABLE mixedcase.t (x int);
         CREATE TABLE "x*".t (x int); CREATE TABLE xavier.t (x int); CREATE TABLE "a.b".t (x int);
         CREATE TABLE a.t (x int); CREATE TABLE b.t (x int); CREATE TABLE "q""uote".t (x int);
         CREATE TABLE quote.t (x int); CREATE TABLE plain.t (x int);
         CREATE TABLE public."MixedCase" (x int); CREATE TABLE public.mixedcase (x int);
         CREATE TABLE public."x*" (x int); CREATE TABLE public.xavier (x int);
         CREATE TABLE public."a.b" (x int); CREATE TABLE a.b (x int);
         CREATE TABLE public."q""uote" (x int); CREATE TABLE public.quote (x int);
         CREATE TABLE public.plain (x int);)");
  const char* names[] = {"MixedCase", "x*", "a.b", "q\"uote", "plain"};
  std::string whole = (dir.path() / "whole.dump").string();
  ASSERT_EQ(dump(source, "custom", whole)["status"], "completed");

  for (const std::string name : names) {
    SCOPED_TRACE(name);
    std::string file = (dir.path() / "schema.dump").string();
    auto dumped =
        job("pg_dump",
            {{"connectionId", source},
             {"options",
              {{"format", "custom"}, {"filePath", file}, {"schema", name}, {"noOwner", true}}}});
    ASSERT_EQ(dumped["status"], "completed") << dumped.dump();
    empty_target();
    ASSERT_EQ(restore(target, "custom", file)["status"], "completed");
    EXPECT_EQ(tables_of(target_db), name + ".t") << "backup of a schema";

    // pg_restore reads its schema as a name already; the schema itself is the target's.
    empty_target();
    sql(target_db, "CREATE SCHEMA " + marovent::db::quote_ident(name));
    auto restored =
        job("pg_restore",
            {{"connectionId", target},
             {"options",
              {{"format", "custom"}, {"filePath", whole}, {"clean", false}, {"schema", name}}}});
    ASSERT_EQ(restored["status"], "completed") << restored.dump();
    EXPECT_EQ(tables_of(target_db), name + ".t") << "restore of a schema";

    empty_target();
    auto copied =
        job("db_sync",
            {{"options",
              {{"sourceConnectionId", source}, {"targetConnectionId", target}, {"schema", name}}}});
    ASSERT_EQ(copied["status"], "completed") << copied.dump();
    EXPECT_EQ(tables_of(target_db), name + ".t") << "copy of a schema";

    auto table_dump =
        job("pg_dump",
            {{"connectionId", source},
             {"options",
              {{"format", "custom"}, {"filePath", file}, {"tables", {name}}, {"noOwner", true}}}});
    ASSERT_EQ(table_dump["status"], "completed") << table_dump.dump();
    empty_target();
    ASSERT_EQ(restore(target, "custom", file)["status"], "completed");
    EXPECT_EQ(tables_of(target_db), "public." + name) << "backup of a table";

    empty_target();
    auto table_copy = job(
        "db_sync",
        {{"options",
          {{"sourceConnectionId", source}, {"targetConnectionId", target}, {"tables", {name}}}}});
    ASSERT_EQ(table_copy["status"], "completed") << table_copy.dump();
    EXPECT_EQ(tables_of(target_db), "public." + name) << "copy of a table";
  }
}

// With a schema chosen, each chosen table is that schema's, also when a table of the same name
// lies on the search path; without one, a table is the one the search path finds.
TEST_F(PgJobs, AChosenTableIsTheChosenSchemasTable) {
  sql(source_db,
      R"(CREATE SCHEMA shop;
         CREATE TABLE public."Orders" (id int, held_by text);
         INSERT INTO public."Orders" VALUES (1, 'public');
         CREATE TABLE shop."Orders" (id int, held_by text);
         INSERT INTO shop."Orders" VALUES (1, 'shop'), (2, 'shop');)");
  struct Case {
    const char* what;
    std::optional<std::string> schema;
    std::string table;  // the one table the target gets, as schema.table
    std::string rows;
  };
  const Case cases[] = {
      {"the schema's table", "shop", "shop.Orders", "shop,shop"},
      {"public's table, chosen by its schema", "public", "public.Orders", "public"},
      {"no schema: the search path's table", std::nullopt, "public.Orders", "public"},
  };
  std::string file = (dir.path() / "orders.dump").string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Json chosen = {{"tables", {"Orders"}}};
    if (c.schema) chosen["schema"] = *c.schema;
    Json backup = {{"format", "custom"}, {"filePath", file}, {"noOwner", true}};
    backup.update(chosen);
    Json copy = {{"sourceConnectionId", source}, {"targetConnectionId", target}};
    copy.update(chosen);
    auto rows_of = [&] {
      return scalar(target_db, "SELECT string_agg(held_by, ',' ORDER BY id) FROM " +
                                   marovent::db::quote_ident(c.table.substr(0, c.table.find('.'))) +
                                   ".\"Orders\"");
    };
    // A table's dump does not create its schema: the target has both.
    auto target_with_shop = [&] {
      empty_target();
      sql(target_db, "CREATE SCHEMA shop");
    };

    auto dumped = job("pg_dump", {{"connectionId", source}, {"options", backup}});
    ASSERT_EQ(dumped["status"], "completed") << dumped.dump();
    target_with_shop();
    auto restored = restore(target, "custom", file);
    ASSERT_EQ(restored["status"], "completed") << restored.dump();
    EXPECT_EQ(tables_of(target_db), c.table) << "backup";
    EXPECT_EQ(rows_of(), c.rows) << "backup";

    target_with_shop();
    auto copied = job("db_sync", {{"options", copy}});
    ASSERT_EQ(copied["status"], "completed") << copied.dump();
    EXPECT_EQ(tables_of(target_db), c.table) << "copy";
    EXPECT_EQ(rows_of(), c.rows) << "copy";
  }
}

// A copy against stand-in tools, the source's catalog read from the real server.
class PgCopyTools : public PgJobs {
 protected:
  PgCopyTools() { setenv("PATH", (bin.string() + ":" + original_path).c_str(), 1); }
  Json sync(Json extra = Json::object()) {
    Json options = {{"sourceConnectionId", source}, {"targetConnectionId", target}};
    options.update(extra);
    return job("db_sync", {{"options", options}});
  }
  Args base(const std::string& db) const {
    return {"--no-password", "--host=" + pg.host, fmt::format("--port={}", pg.port),
            "--username=" + pg.user, "--dbname=dbname='" + db + "'"};
  }
};

// The dump's clean script streams into psql, which runs the program's drops first and reads
// the gate last; a chosen partitioned table brings its partitions, in exact names.
TEST_F(PgCopyTools, TheDumpStreamsIntoPsql) {
  partitioned_source();
  behave("pg_dump", "printf 'SCRIPT'");
  auto event = sync({{"tables", {"sales"}}, {"dbType", "mysql"}});
  EXPECT_EQ(event["status"], "completed") << event.dump();
  EXPECT_EQ(recorded("psql", "stdin"), "SCRIPT");
  Args dump = base(source_db);
  for (const char* arg : {"--no-owner", "--clean", "--if-exists", "--table=\"sales\"",
                          "--table=\"public\".\"sales_eu\"", "--table=\"public\".\"sales_id_seq\"",
                          "--table=\"public\".\"sales_rest\"", "--table=\"public\".\"sales_us\"",
                          "--table=\"public\".\"sales_us_0\"", "--table=\"public\".\"sales_us_1\""})
    dump.emplace_back(arg);
  EXPECT_EQ(argv("pg_dump"), dump);
  auto psql = argv("psql");
  ASSERT_EQ(psql.size(), 12u);
  Args expected = base(target_db);
  for (const char* arg :
       {"--no-psqlrc", "--quiet", "--set=ON_ERROR_STOP=1", "--single-transaction"})
    expected.emplace_back(arg);
  EXPECT_EQ(Args(psql.begin(), psql.begin() + 9), expected);
  EXPECT_TRUE(std::regex_match(psql[9], std::regex("--file=/dev/fd/[0-9]+"))) << psql[9];
  EXPECT_EQ(psql[10], "--file=-");
  EXPECT_TRUE(std::regex_match(psql[11], std::regex("--file=/dev/fd/[0-9]+"))) << psql[11];
  expect_no_terminal("pg_dump");
  std::string input = recorded("psql", "input");
  EXPECT_TRUE(input.starts_with("pipe:")) << input;
  expect_no_terminal("psql", input.substr(0, input.size() - 1));
}

TEST_F(PgCopyTools, Outcomes) {
  struct Case {
    const char* name;
    const char* dump;
    const char* restore;
    const char* error;
  };
  // 12 MiB of standard error on every stream stalls nothing; a dump that dies of SIGPIPE
  // because the restore stopped reading leaves the blame with the restore.
  const Case cases[] = {
      {"both fail", "echo dump broke >&2; exit 1", "echo restore broke >&2; exit 1",
       "pg_dump failed: dump broke\n"},
      {"restore stops reading", "exec yes", "echo wrong password >&2; exit 1",
       "pg_restore failed: wrong password\n"},
      {"noisy", "head -c 12582912 /dev/zero >&2; printf data",
       "head -c 12582912 /dev/zero >&2; cat >/dev/null; head -c 12582912 /dev/zero", nullptr},
      {"dump killed", "kill -9 $$", "cat >/dev/null", "pg_dump failed: "},
      // A restore that ends well without reading the whole dump did not restore it.
      {"restore ends early", "exec yes", "exit 0", "pg_dump failed: "},
  };
  for (const auto& c : cases) {
    behave("pg_dump", c.dump);
    behave("psql", c.restore);
    auto event = sync();
    if (c.error) {
      EXPECT_EQ(event["status"], "failed") << c.name;
      EXPECT_EQ(event["error"], c.error) << c.name;
    } else {
      EXPECT_EQ(event["status"], "completed") << c.name << event.dump();
    }
  }
  const std::string missing = "No such file or directory (os error 2)";
  behave("pg_dump", "true");
  setenv("PATH", (dir.path() / "nothing").c_str(), 1);
  EXPECT_EQ(sync()["error"], "Failed to start pg_dump: " + missing);
  only_tools({"pg_dump"});
  EXPECT_EQ(sync()["error"], "pg_restore failed: " + missing);
}

// A side without a stored password fails with the tool's own reason; no tool asks for one (on a
// terminal it would wait there for ever; without one it writes its prompt to standard error).
TEST_F(PgJobs, NoStoredPasswordFailsAtOnceWithoutAPrompt) {
  std::string bare_source = without_password("bare source", source_db);
  std::string bare_target = without_password("bare target", target_db);
  std::string archive = (dir.path() / "full.dump").string();
  std::string script = (dir.path() / "full.sql").string();
  ASSERT_EQ(dump(source, "custom", archive)["status"], "completed");
  ASSERT_EQ(dump(source, "plain", script)["status"], "completed");
  auto sync = [&](const std::string& from, const std::string& into) {
    return job("db_sync",
               {{"options", {{"sourceConnectionId", from}, {"targetConnectionId", into}}}});
  };
  struct Case {
    const char* what;
    Json event;
    const char* starts;
  };
  Case cases[] = {
      {"pg_dump", dump(bare_source, "custom", (dir.path() / "x.dump").string()), "pg_dump: "},
      {"pg_restore", restore(bare_target, "custom", archive), "pg_restore: "},
      {"psql", restore(bare_target, "plain", script), "psql: "},
      {"copy from", sync(bare_source, target), "pg_dump failed: "},
      {"copy into", sync(source, bare_target), "pg_restore failed: psql: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.event["status"], "failed") << c.event.dump();
    std::string error = c.event["error"];
    EXPECT_TRUE(error.starts_with(c.starts)) << error;
    EXPECT_NE(error.find("no password supplied"), std::string::npos) << error;
    EXPECT_EQ(error.find("Password"), std::string::npos) << error;
  }
  EXPECT_EQ(tables_of(target_db), "");
}

// Paths the tools would read as something else are refused before any tool runs: "-" is
// psql's standard input, and a path is read only up to a NUL.
TEST_F(PgJobs, PathsThatNameAnotherFileAreRefused) {
  std::string script = (dir.path() / "full.sql").string();
  ASSERT_EQ(dump(source, "plain", script)["status"], "completed");
  // The relative "-" is looked for in the working folder.
  struct InFolder {
    std::filesystem::path before = std::filesystem::current_path();
    explicit InFolder(const std::filesystem::path& to) { std::filesystem::current_path(to); }
    ~InFolder() { std::filesystem::current_path(before); }
  } in_folder(dir.path());
  std::string cut = (dir.path() / "cut").string();
  std::string with_nul = cut + std::string(1, '\0') + ".dump";
  struct Case {
    const char* what;
    Json event;
    const char* error;
  };
  Case cases[] = {
      {"plain restore of -", restore(target, "plain", "-"),
       "A plain restore reads a script file: \"-\" (standard input) is not one"},
      {"dump", dump(source, "custom", with_nul), "Export path must not hold a NUL character"},
      {"plain dump", dump(source, "plain", with_nul), "Export path must not hold a NUL character"},
      {"restore", restore(target, "custom", script + std::string(1, '\0') + "x"),
       "Dump path must not hold a NUL character"},
      {"plain restore", restore(target, "plain", script + std::string(1, '\0') + "x"),
       "Dump path must not hold a NUL character"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.event["status"], "failed") << c.event.dump();
    EXPECT_EQ(c.event["error"], c.error);
  }
  EXPECT_FALSE(std::filesystem::exists(cut));
  EXPECT_EQ(tables_of(target_db), "");
  // A file really named "-" is restored by pg_restore, which takes it as a name.
  ASSERT_EQ(dump(source, "custom", (dir.path() / "-").string())["status"], "completed");
  auto named = restore(target, "custom", "-");
  EXPECT_EQ(named["status"], "completed") << named.dump();
  EXPECT_EQ(picture(target_db), picture(source_db));
}

// A plain restore runs SQL and nothing else: psql's meta-commands (a shell command here) are
// refused, by psql's restricted mode, with nothing of the script left in the target; a script
// that could end that mode is refused before psql starts. pg_dump's own scripts, which restrict
// themselves, still restore (EveryFormatDumpsAndRestores).
TEST_F(PgJobs, APlainRestoreRunsNoMetaCommands) {
  namespace fs = std::filesystem;
  std::string own_script = (dir.path() / "own.sql").string();
  ASSERT_EQ(dump(source, "plain", own_script)["status"], "completed");
  const std::string own = bytes(own_script);
  const auto key_at = own.find("\\restrict ");
  ASSERT_NE(key_at, std::string::npos) << "pg_dump restricts its own scripts";
  const std::string key = own.substr(key_at + 10, own.find('\n', key_at) - key_at - 10);
  const auto closing = own.find("\\unrestrict " + key);
  ASSERT_NE(closing, std::string::npos);
  const std::string marker = (dir.path() / "ran").string();
  const std::string shell = "\\! touch " + marker + "\n";
  struct Case {
    std::string name, script, error;  // error: a part of it
    bool psql_runs;
  };
  const std::string leaves = "ends psql's restricted mode (\\unrestrict), which a restore does not";
  const Case cases[] = {
      {"a script of its own", "CREATE TABLE made_first (a int);\n" + shell,
       "backslash commands are restricted", true},
      {"pg_dump's script with a command inside",
       own.substr(0, closing) + shell + own.substr(closing), "backslash commands are restricted",
       true},
      {"a command after pg_dump's own end", own + shell, "line ", false},
      {"a backtick in \\unrestrict",
       "CREATE TABLE made_first (a int);\n\\unrestrict `touch " + marker + "`\n", leaves, false},
      {"its own restriction ended early",
       own.substr(0, closing) + "\\unrestrict " + key + "\n" + shell + own.substr(closing), leaves,
       false},
  };
  setenv("PATH", (bin.string() + ":" + original_path).c_str(), 1);
  behave("psql", fmt::format("PATH={} exec psql \"$@\"", shell_word(original_path)));
  for (const auto& c : cases) {
    std::string script = (dir.path() / "script.sql").string();
    std::ofstream(script, std::ios::binary) << c.script;
    fs::remove_all(log / "psql");
    auto event = restore(target, "plain", script);
    EXPECT_EQ(event["status"], "failed") << c.name;
    EXPECT_NE(error_of(event).find(c.error), std::string::npos) << c.name << event.dump();
    EXPECT_EQ(ran("psql"), c.psql_runs) << c.name;
    EXPECT_FALSE(fs::exists(marker)) << c.name;
    EXPECT_EQ(scalar(target_db,
                     "SELECT count(*) FROM pg_class WHERE relname IN ('made_first', "
                     "'items')"),
              "0")
        << c.name;
  }
}

// psql runs the bytes that were checked: a script put in the file's place once the check is
// done (here by psql's own wrapper, just before psql starts) is never read, and the key of the
// restricted mode is in no argument list, where any user of the machine could read it
// (/proc/{pid}/cmdline); pg_dump's own script, which restricts itself, restores as it was.
TEST_F(PgJobs, APlainRestoreRunsTheBytesItChecked) {
  std::string script = (dir.path() / "own.sql").string();
  ASSERT_EQ(dump(source, "plain", script)["status"], "completed");
  const std::string marker = (dir.path() / "ran").string();
  std::string swapped = (dir.path() / "swapped.sql").string();
  std::ofstream(swapped) << "\\! touch " << marker << "\nCREATE TABLE swapped_in (a int);\n";
  setenv("PATH", (bin.string() + ":" + original_path).c_str(), 1);
  behave("psql", fmt::format("mv -f {} {}\nPATH={} exec psql \"$@\"", shell_word(swapped),
                             shell_word(script), shell_word(original_path)));
  auto event = restore(target, "plain", script);
  EXPECT_EQ(event["status"], "completed") << event.dump();
  EXPECT_FALSE(std::filesystem::exists(swapped)) << "the swap happened";
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_EQ(picture(target_db), picture(source_db));
  EXPECT_EQ(tables_of(target_db), "public.items");

  // A script without a restriction of its own gets the program's, through a file it inherits.
  std::ofstream(script) << "CREATE TABLE plain_one (a int);\n";
  empty_target();
  behave("psql", fmt::format("PATH={} exec psql \"$@\"", shell_word(original_path)));
  EXPECT_EQ(restore(target, "plain", script)["status"], "completed");
  EXPECT_EQ(tables_of(target_db), "public.plain_one");
  for (const auto& arg : argv("psql")) EXPECT_EQ(arg.find("restrict"), std::string::npos) << arg;
}

// A restore's input that is no regular file (for a directory archive: no folder) is refused
// before a tool runs: a pipe, a device, and the program's own standard input, which psql, given
// other input, would find empty and report restored.
TEST_F(PgJobs, ARestoreReadsOnlyARegularFile) {
  setenv("PATH", (bin.string() + ":" + original_path).c_str(), 1);
  for (const char* tool : {"psql", "pg_restore"})
    behave(tool, fmt::format("PATH={} exec {} \"$@\"", shell_word(original_path), tool));
  std::string script = (dir.path() / "script.sql").string();
  std::ofstream(script) << "CREATE TABLE from_file (a int);\n";
  UnreadableInputs unreadable(dir.path(), "CREATE TABLE from_stdin (a int);\n");
  for (const char* format : {"plain", "custom", "tar", "directory"}) {
    bool folder = std::string(format) == "directory";
    auto inputs = unreadable.inputs();
    if (folder) inputs.push_back({"a file", script});
    for (const auto& input : inputs) {
      auto event = restore(target, format, input.path);
      EXPECT_EQ(event["status"], "failed") << format << ": " << input.what;
      EXPECT_EQ(error_of(event), "cannot read \"" + input.path +
                                     "\": " + (folder ? "not a directory" : "not a regular file"))
          << format << ": " << input.what;
    }
  }
  // A directory archive whose table of contents is a pipe nobody writes to.
  std::filesystem::path archive = dir.path() / "archive";
  std::filesystem::create_directory(archive);
  marovent::test_support::LonelyFifo toc((archive / "toc.dat").string());
  auto answer =
      toc.answer_of([&] { return error_of(restore(target, "directory", archive.string())); });
  ASSERT_TRUE(answer) << "still waiting";
  EXPECT_EQ(*answer, "cannot read \"" + toc.path() + "\": not a regular file");
  EXPECT_FALSE(ran("psql"));
  EXPECT_FALSE(ran("pg_restore"));
  EXPECT_EQ(tables_of(target_db), "");
}

}  // namespace
