/*
 * Runs the schema browsing commands against a real SQLite file through the app's command
 * interface. The fixture builds the file over a connection of its own, then registers it with the
 * app as "lite", and the tests name that id in their calls. Together they pin which tables are
 * listed, what the commands for PostgreSQL-only objects answer, and how wrong arguments are
 * reported.
 */
#include <gtest/gtest.h>

#include "../support/live_app.hpp"
#include "drivers/sqlite/connection.hpp"

namespace marovent {
namespace {

class SqliteSchema : public LiveAppTest {
 protected:
  // A failed assertion here leaves SetUp early, and GoogleTest then skips the test body, so no
  // test runs against a half-built file.
  void SetUp() override {
    std::string path = (dir.path() / "user.db").string();
    {
      // The inner block ends this connection's life before the app connects to the same path.
      auto db = db::SqliteConnection::open(path, db::sqlite_read_write_create_flags());
      ASSERT_TRUE(db) << db.error();
      // AUTOINCREMENT makes SQLite create sqlite_sequence and ANALYZE creates sqlite_stat1, which
      // gives the listing two reserved tables to hide. The tables sqlitedata and SQLite2 start
      // with the same letters but lack the underscore, so a filter on the bare prefix "sqlite"
      // would wrongly drop them.
      ASSERT_TRUE(
          db->execute("CREATE TABLE sqlitedata (id INTEGER PRIMARY KEY AUTOINCREMENT);"
                      "CREATE TABLE SQLite2 (x);"
                      "CREATE TABLE zebra (y);"
                      "CREATE VIEW zebra_view AS SELECT y FROM zebra;"
                      "CREATE INDEX zebra_y ON zebra (y);"
                      "INSERT INTO sqlitedata DEFAULT VALUES;"
                      "INSERT INTO zebra VALUES (1), (2);"
                      "ANALYZE;"));
    }
    connect("lite", {{"db_type", "sqlite"}, {"host", path}});
  }
  static Json table(const std::string& name, const std::string& type) {
    return {{"name", name}, {"schema", "main"}, {"table_type", type}};
  }
};

TEST_F(SqliteSchema, DatabasesAndSchemasAreMain) {
  EXPECT_EQ(ok("get_databases", {{"connectionId", "lite"}}), Json({"main"}));
  EXPECT_EQ(ok("get_schemas", {{"connectionId", "lite"}}), Json({"main"}));
}

TEST_F(SqliteSchema, TablesHideOnlyTheNamesSqliteReserves) {
  // sqlite_sequence and sqlite_stat1 exist now, and are not listed; the schema is ignored.
  Json expected{table("SQLite2", "TABLE"), table("sqlitedata", "TABLE"), table("zebra", "TABLE"),
                table("zebra_view", "VIEW")};
  EXPECT_EQ(ok("get_tables", {{"connectionId", "lite"}}), expected);
  EXPECT_EQ(ok("get_tables", {{"connectionId", "lite"}, {"schema", "other"}}), expected);
}

TEST_F(SqliteSchema, PostgreSqlFamiliesAnswerWithoutAnError) {
  // The list is empty even for get_indexes, although the database does hold the index zebra_y.
  for (const char* command : {"get_indexes", "get_constraints", "get_triggers", "get_functions",
                              "get_sequences", "get_enums", "get_extensions"})
    EXPECT_EQ(ok(command, {{"connectionId", "lite"}, {"schema", "main"}}), Json::array())
        << command;
  EXPECT_EQ(ok("get_hypertables", {{"connectionId", "lite"}}),
            (Json{{"available", false},
                  {"reason", "Hypertables are a TimescaleDB (PostgreSQL) feature"},
                  {"items", Json::array()}}));
}

// The explorer and the completion read a table's columns without counting its rows.
TEST_F(SqliteSchema, TableColumnsAreServed) {
  auto columns =
      ok("get_table_columns", {{"connectionId", "lite"}, {"schema", "main"}, {"table", "zebra"}});
  // Fatal on purpose: the lines below index the first element, which must exist.
  ASSERT_EQ(columns.size(), 1u);
  EXPECT_EQ(columns[0]["name"], "y");
  EXPECT_EQ(columns[0]["is_pk"], false);
}

TEST_F(SqliteSchema, ArgumentsAreCheckedBeforeTheBody) {
  // The schema is checked for its type even though get_tables ignores its value for SQLite.
  EXPECT_EQ(error("get_tables", {{"connectionId", "lite"}, {"schema", 5}}),
            "invalid args `schema` for command `get_tables`: invalid type: integer `5`, expected "
            "a string");
  EXPECT_EQ(error("get_table_columns", {{"connectionId", "lite"}, {"schema", "main"}}),
            "invalid args `table` for command `get_table_columns`: command get_table_columns "
            "missing required key table");
}

}  // namespace
}  // namespace marovent
