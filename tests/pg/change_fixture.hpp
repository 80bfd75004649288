/*
 * Gives each change test a schema of its own, filled with a few small tables, and two ways to
 * reach it. The admin connection prepares data and reads back what is stored, while apply and
 * page_rows go through the application's commands on connection "pg". A test usually builds a
 * change record with one of the builders, applies it, then checks the tables through scalar.
 */
#pragma once

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "../support/change_records.hpp"

#include "schema_app.hpp"

namespace marovent {

// Each test works in a schema of its own in the shared fixture database.
class PgChange : public PgSchemaTest {
 protected:
  void SetUp() override {
    PgSchemaTest::SetUp();
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The schema name stands unquoted in the SQL below, where the server folds it to lower case,
    // but the change records carry it as plain text. Lowering it here keeps both the same:
    // ScriptsRunWholeOrNotAtAll gives chg_scriptsrunwholeornotatall.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // No longer than PostgreSQL keeps a name: a change naming a longer one is refused.
    schema = ("chg_" + name).substr(0, 63);
    admin = testing_env::pg_open(testing_env::PgServer(), schema_browser_db());
    // The DROP clears what an interrupted run left behind. The search_path set here lasts for the
    // admin session, so later scripts can name tables without the schema.
    ASSERT_EQ(run(fmt::format(
                  "DROP SCHEMA IF EXISTS {0} CASCADE; CREATE SCHEMA {0}; SET search_path = {0};"
                  "CREATE TABLE keyed (id int PRIMARY KEY, name text, n int DEFAULT 5);"
                  "CREATE TABLE loose (a text, b int);"
                  "CREATE TABLE parent (id int PRIMARY KEY, v int CHECK (v < 100));"
                  "CREATE TABLE child (id int PRIMARY KEY,"
                  "  parent_id int REFERENCES parent(id) ON DELETE CASCADE);"
                  "CREATE VIEW parent_view AS SELECT id FROM parent;"
                  "INSERT INTO keyed VALUES (1, 'one', 1), (2, 'two', 2);"
                  "INSERT INTO loose VALUES ('x', 1), ('x', 2);"
                  "INSERT INTO parent VALUES (1, 1), (2, 2);"
                  "INSERT INTO child VALUES (10, 1), (11, 2);",
                  schema)),
              "");
  }
  // admin is still null when opening it threw in SetUp.
  void TearDown() override {
    if (admin) run(fmt::format("DROP SCHEMA IF EXISTS {} CASCADE", schema));
  }

  std::string run(const std::string& sql) { return testing_env::pg_run_script(admin.get(), sql); }
  // The path is set again before the query, so bare table names and current_schema() mean this
  // test's schema even if a script changed the path.
  std::string scalar(const std::string& sql) {
    return testing_env::pg_scalar(admin.get(),
                                  fmt::format("SET search_path = {}; {}", schema, sql).c_str());
  }
  // The rows of a page of the table, as the grid holds them.
  Json page_rows(const std::string& table) {
    auto r = call("get_table_data", {{"connectionId", "pg"}, {"schema", schema}, {"table", table}});
    // A failed call is recorded and yields a null value of size 0, so a caller's ASSERT on the row
    // count stops the test.
    EXPECT_TRUE(r) << r.error();
    return r ? (*r)["rows"] : Json();
  }
  Result<Json> apply(Json change) {
    return call("execute_change", {{"connectionId", "pg"}, {"change", std::move(change)}});
  }
  Json row_change(const std::string& type, const Json& key, const Json& values,
                  const std::string& table = "keyed") {
    return test_support::row_change_json(type, schema, table, key, values);
  }
  Json bulk(const std::string& table, Json columns, Json rows) {
    return test_support::bulk_insert_json(schema, table, columns, rows);
  }
  // The record gets no schema, and the admin session's search_path does not reach connection "pg",
  // so the SQL must qualify its table names itself.
  static Json script(const std::string& type, const std::string& sql) {
    return test_support::script_json(type, sql);
  }

  std::string schema;
  db::PgConnPtr admin;
};

}  // namespace marovent
