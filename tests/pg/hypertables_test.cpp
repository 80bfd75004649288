/*
 * Checks the get_hypertables command in three situations: a database without the extension, one
 * with hypertables in several schemas, and one where the role may not read the extension's views.
 * The first two use shared databases and only read from them. The third revokes rights, so it
 * builds a database and a role for itself and drops both at the end.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "schema_app.hpp"

namespace marovent {
namespace {

using testing_env::PgServer;

// The stand-in of TimescaleDB's information views; scripts/services/postgres.sh installs it.
std::string timescale_db() {
  // The static is initialised once per process, so the extension check and the fixture load run on
  // the first call and later calls return the name. If the load throws, the next call tries again.
  static std::string name = [] {
    PgServer pg;
    auto admin = testing_env::pg_open(pg, pg.database);
    std::string available = testing_env::pg_scalar(
        admin.get(), "SELECT count(*) FROM pg_available_extensions WHERE name = 'timescaledb'");
    // ADD_FAILURE does not stop here: the load below still runs, and this message explains the
    // error it then meets.
    if (available != "1")
      ADD_FAILURE() << "the TimescaleDB stand-in tests/fixtures/pg/timescaledb is not in the "
                       "server's extension directory (scripts/services/postgres.sh copies it "
                       "there when it may write it, as root)";
    return testing_env::fixture_database("marovent_hypertables", {"pg/hypertables.sql"});
  }();
  return name;
}

class PgHypertables : public PgSchemaTest {
 protected:
  // A null schema stands for a request that names none; the figures test expects the same reply
  // for it as for "public".
  Json hypertables(const std::string& id, const Json& schema = nullptr) {
    return ok_in("get_hypertables", id, schema);
  }
  // The whole reply expected when hypertables cannot be offered: a reason is given and items is an
  // empty array, not null.
  static Json none(const std::string& reason) {
    return {{"available", false}, {"reason", reason}, {"items", Json::array()}};
  }
};

// Connection "pg" is used as the base fixture provides it, without loading the hypertables script.
TEST_F(PgHypertables, ADatabaseWithoutTheExtensionSaysSo) {
  EXPECT_EQ(hypertables("pg"), none("TimescaleDB extension is not installed"));
}

TEST_F(PgHypertables, HypertablesOfASchemaWithTheirFigures) {
  connect("ts", pg_config(timescale_db()));
  auto admin = testing_env::pg_open(PgServer(), timescale_db());
  // The expected size is asked of the server instead of being written down, since the bytes a
  // table takes depend on the server. The inner quotes are needed because the name has a space and
  // capitals.
  auto size = std::stoll(testing_env::pg_scalar(
      admin.get(), "SELECT pg_total_relation_size('public.\"Sensor Data\"')"));
  // Keeps the comparison below from passing on a trivial figure, such as 0 on both sides.
  EXPECT_GT(size, 8192);
  auto item = [](const char* name, const char* schema, int dims, bool compressed, int chunks,
                 Json size) {
    return Json{{"name", name},           {"schema", schema},
                {"num_dimensions", dims}, {"compression_enabled", compressed},
                {"num_chunks", chunks},   {"total_size_bytes", size}};
  };
  // Comparing the whole object also fixes that reason is null when available is true, and that no
  // hypertable of another schema is listed.
  Json in_public{{"available", true},
                 {"reason", nullptr},
                 {"items", {item("Sensor Data", "public", 1, false, 0, size)}}};
  EXPECT_EQ(hypertables("ts"), in_public);
  EXPECT_EQ(hypertables("ts", "public"), in_public);
  // The items are checked by index, so the reply must list cpu before disk. Their sizes are not
  // compared here.
  Json metrics = hypertables("ts", "metrics");
  ASSERT_EQ(metrics["items"].size(), 2u);
  EXPECT_EQ(metrics["items"][0]["name"], "cpu");
  EXPECT_EQ(metrics["items"][0]["num_chunks"], 2);
  EXPECT_EQ(metrics["items"][0]["compression_enabled"], false);
  EXPECT_EQ(metrics["items"][1]["name"], "disk");
  EXPECT_EQ(metrics["items"][1]["num_dimensions"], 2);
  EXPECT_EQ(metrics["items"][1]["compression_enabled"], true);
  // Nothing to list is not the same as no extension: available stays true and reason stays null.
  EXPECT_EQ(hypertables("ts", "empty_schema"),
            (Json{{"available", true}, {"reason", nullptr}, {"items", Json::array()}}));
}

TEST_F(PgHypertables, UnreadableViewsFailWithTheServersText) {
  // A database and login role of this test's own, the views' grants revoked from it.
  PgServer pg;
  // The process id keeps test processes running at once from sharing these names. An id can come
  // round again, so leftovers are dropped before anything is created.
  std::string name = fmt::format("marovent_ts_revoked_{}", getpid());
  std::string role = fmt::format("ts_reader_{}", getpid());
  auto admin = testing_env::pg_open(pg, pg.database);
  // Each statement is sent alone because CREATE DATABASE and DROP DATABASE cannot run inside a
  // transaction, and several statements in one PQexec call form one.
  for (const auto& sql :
       {fmt::format("DROP DATABASE IF EXISTS {} WITH (FORCE)", name),
        fmt::format("DROP ROLE IF EXISTS {}", role), fmt::format("CREATE DATABASE {}", name),
        fmt::format("CREATE ROLE {} LOGIN PASSWORD 'reader-pw'", role)})
    ASSERT_EQ(testing_env::pg_run_script(admin.get(), sql), "") << sql;
  {
    // Extensions and grants belong to a single database, so this needs a connection to the new
    // one. The block closes it before the reader connects.
    auto db = testing_env::pg_open(pg, name);
    ASSERT_EQ(
        testing_env::pg_run_script(
            db.get(),
            "CREATE EXTENSION timescaledb; REVOKE SELECT ON "
            "timescaledb_information.hypertables, timescaledb_information.chunks FROM PUBLIC"),
        "");
  }
  // The new role has no grants of its own on the two views, so revoking them from PUBLIC is enough
  // to shut it out.
  connect("reader", pg_config(name, role, "reader-pw"));
  EXPECT_EQ(error("get_hypertables", {{"connectionId", "reader"}}),
            "TimescaleDB introspection failed: ERROR: permission denied for view hypertables");
  // The reader's session is closed before its database is dropped; FORCE ends any session that
  // remains. This cleanup is skipped if an ASSERT above fails.
  ok("db_disconnect", {{"connectionId", "reader"}});
  testing_env::pg_run_script(admin.get(), fmt::format("DROP DATABASE {} WITH (FORCE)", name));
  testing_env::pg_run_script(admin.get(), fmt::format("DROP ROLE {}", role));
}

}  // namespace
}  // namespace marovent
