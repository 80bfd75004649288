/*
 * Checks what the schema browser reports for MariaDB: databases, tables, columns and foreign keys,
 * and the fixed answers of commands that it does not serve there. Some tests go through the
 * application's commands, others call the column loader on the live connection directly, and one
 * compares the two paths. The expected values depend on the objects that the base fixture creates,
 * so a change there has to be matched here.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "db/dialect/mysql/catalog_queries.hpp"
#include "db/dialect/mysql/row_string.hpp"
#include "db/grid/pages/page_columns.hpp"
#include "models/json_fields.hpp"
#include "schema_app.hpp"

namespace marovent {
namespace {

class MySqlSchemaLists : public MySqlSchemaTest {
 protected:
  Json tables(const Json& schema) { return ok_in("get_tables", "my", schema); }
  // Takes the connection out of the application's pools, so that a test can call the loaders
  // without a command. The lock lasts only for this statement, while the returned shared pointer
  // keeps its own hold on the connection. std::get throws if the entry is of another kind.
  std::shared_ptr<db::MySqlLive> live() {
    return std::get<std::shared_ptr<db::MySqlLive>>(*state->pools.lock()->get("my"));
  }
};

TEST_F(MySqlSchemaLists, DatabasesAndSchemasDropTheSystemNamesExactly) {
  for (const char* command : {"get_databases", "get_schemas"}) {
    Json names = ok(command, {{"connectionId", "my"}});
    auto has = [&](const char* n) { return std::ranges::find(names, Json(n)) != names.end(); };
    for (const char* system : {"information_schema", "mysql", "performance_schema", "sys"})
      EXPECT_FALSE(has(system)) << command << " " << system;
    // Sys must stay although sys is dropped, so a filter that ignored case would fail here.
    for (const char* user : {"Sys", "marovent_test", "marovent_schema", "q'b\\s"})
      EXPECT_TRUE(has(user)) << command << " " << user;
    EXPECT_TRUE(std::ranges::is_sorted(names)) << names;  // the server's order
  }
}

TEST_F(MySqlSchemaLists, TablesOfOneDatabase) {
  // This is not byte order, which would put item_codes before items, as the underscore is 0x5F and
  // s is 0x73.
  EXPECT_EQ(
      tables(kSchema),
      (Json{table_json("counters", kSchema, "TABLE"), table_json("items", kSchema, "TABLE"),
            table_json("item_codes", kSchema, "VIEW"), table_json("refs", kSchema, "TABLE")}));
  EXPECT_EQ(tables("q'b\\s"), Json{table_json("it's\\x", "q'b\\s", "TABLE")});
  // Spliced into a quoted literal, this text would end it and make the condition true for other
  // rows. The empty list shows that it is compared as one whole name.
  EXPECT_EQ(tables("marovent_schema' OR ''='"), Json::array());
  EXPECT_EQ(tables("no_such_db"), Json::array());
}

TEST_F(MySqlSchemaLists, TablesOfEveryUserDatabaseByDatabaseThenName) {
  // A null schema asks for the tables of all user databases at once.
  Json all = tables(nullptr);
  // Grouped by database: once a database's tables end, it does not come again.
  std::vector<std::string> seen;
  for (const auto& t : all) {
    std::string schema = t["schema"];
    EXPECT_TRUE(schema != "information_schema" && schema != "mysql" &&
                schema != "performance_schema" && schema != "sys")
        << schema;
    if (seen.empty() || seen.back() != schema) {
      // A database is noted when its first table appears, so the order a, b, a fails at the third
      // step, where a has already been seen.
      EXPECT_EQ(std::ranges::count(seen, schema), 0) << schema;
      seen.push_back(schema);
    }
  }
  Json mine = Json::array();
  for (const auto& t : all)
    if (t["schema"] == kSchema) mine.push_back(t);
  // Narrowing the full list to one database must give the same rows, in the same order, as asking
  // for that database alone.
  EXPECT_EQ(mine, tables(kSchema));
}

TEST_F(MySqlSchemaLists, LoadedColumns) {
  // The table has one column for each case: a primary key, an empty-text default, a NULL default,
  // and a virtual and a stored generated column.
  auto items = db::mysql_load_columns(*live(), kSchema, "items");
  ASSERT_TRUE(items) << items.error();
  // MariaDB's catalog writes defaults as SQL: '' for the empty text, NULL for a NULL default
  // (generated columns too), and nothing (SQL NULL) where the column can have no default.
  EXPECT_EQ(to_json_array(*items),
            (Json{column_json("id", "int", false, true, nullptr, nullptr, false, false),
                  column_json("code", "varchar", false, false, nullptr, "''", true, false),
                  column_json("note", "text", true, false, nullptr, "NULL", true, false),
                  column_json("twice", "int", true, false, nullptr, "NULL", false, true),
                  column_json("kept", "int", true, false, nullptr, "NULL", false, true)}));

  // An auto-increment column outside the primary key is editable.
  auto counters = db::mysql_load_columns(*live(), kSchema, "counters");
  ASSERT_TRUE(counters) << counters.error();
  EXPECT_EQ((*counters)[1].name, "n");
  EXPECT_TRUE((*counters)[1].editable);
  EXPECT_FALSE((*counters)[1].is_pk);

  // A table that does not exist gives an empty list, not an error.
  auto unknown = db::mysql_load_columns(*live(), kSchema, "no_such_table");
  ASSERT_TRUE(unknown);
  EXPECT_TRUE(unknown->empty());
  // The names go in raw, with their quote and backslash, and must still match the catalog's
  // entries.
  auto quoted = db::mysql_load_columns(*live(), "q'b\\s", "it's\\x");
  ASSERT_TRUE(quoted);
  ASSERT_EQ(quoted->size(), 1u);
  EXPECT_EQ((*quoted)[0].name, "id");
}

TEST_F(MySqlSchemaLists, AColumnInTwoForeignKeysTakesTheLastKeyUsageRow) {
  // The server returns the key-usage rows in an order of its own: the last one received wins.
  std::pair<std::string, std::string> last;
  {
    // The inner block ends both the statement and the lease before the loader is called.
    auto lease = live()->acquire();
    ASSERT_TRUE(lease);
    auto stmt = db::mysql_run(lease->get(), db::mysql_fk_query(), {kSchema, "refs"});
    ASSERT_TRUE(stmt) << stmt.error();
    int rows = 0;
    while (stmt->fetch().value()) {
      ++rows;
      // Columns 2 and 3 hold the referenced table and column. Overwriting the pair on each row
      // leaves the last one, which is either items and id or counters and n.
      last = {db::mysql_row_string(*stmt, 2), db::mysql_row_string(*stmt, 3)};
    }
    // Both keys must be present, or there would be no choice between rows to test.
    ASSERT_EQ(rows, 2);
  }
  auto refs = db::mysql_load_columns(*live(), kSchema, "refs");
  ASSERT_TRUE(refs) << refs.error();
  ASSERT_EQ(refs->size(), 2u);
  EXPECT_TRUE((*refs)[1].is_fk);
  EXPECT_EQ((*refs)[1].fk_ref, last);
  EXPECT_TRUE((*refs)[1].editable);
}

TEST_F(MySqlSchemaLists, TableColumnsAreServedAndPostgreSqlOnlyCommandsAnswerWithTheirTexts) {
  // Served from the same reader as the grid's page.
  auto items = db::mysql_load_columns(*live(), kSchema, "items");
  ASSERT_TRUE(items) << items.error();
  EXPECT_EQ(
      ok("get_table_columns", {{"connectionId", "my"}, {"schema", kSchema}, {"table", "items"}}),
      to_json_array(*items));
  for (const auto& [command, family] :
       std::vector<std::pair<std::string, std::string>>{{"get_indexes", "indexes"},
                                                        {"get_constraints", "constraints"},
                                                        {"get_triggers", "triggers"},
                                                        {"get_functions", "functions"},
                                                        {"get_sequences", "sequences"},
                                                        {"get_enums", "enums"},
                                                        {"get_extensions", "extensions"}}) {
    std::string text = "MySQL " + family + " not yet supported";
    // The text is the same with and without a schema; get_enums, for example, answers "MySQL enums
    // not yet supported".
    EXPECT_EQ(error(command, {{"connectionId", "my"}}), text);
    EXPECT_EQ(error(command, {{"connectionId", "my"}, {"schema", kSchema}}), text);
  }
  // Unlike the commands above, this one succeeds and says in its result that the feature is not
  // available, with an empty item list.
  EXPECT_EQ(ok("get_hypertables", {{"connectionId", "my"}}),
            (Json{{"available", false},
                  {"reason", "Hypertables are a TimescaleDB (PostgreSQL) feature"},
                  {"items", Json::array()}}));
}

}  // namespace
}  // namespace marovent
