/*
 * Gives each test its own SQLite file and two ways into it: `probe`, a direct connection that
 * makes the tables and reads results back, and the app's connection "lite", through which changes
 * run as commands. A test builds a change with one of the static helpers, sends it with `apply`
 * and reads the file with `scalar`. Since `probe` is a separate connection, it sees what was
 * committed, not what the app's session still holds open.
 */
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "../support/change_records.hpp"

#include "../support/live_app.hpp"
#include "drivers/sqlite/connection.hpp"

namespace marovent {

class SqliteChange : public LiveAppTest {
 protected:
  void SetUp() override {
    path = (dir.path() / "user.db").string();
    auto db = db::SqliteConnection::open(path, db::sqlite_read_write_create_flags());
    ASSERT_TRUE(db) << db.error();
    // The tests count on these rows: `loose` has no primary key and holds 'x' twice, for ambiguous
    // matches, and `parent` refuses a v of 100 or more.
    ASSERT_TRUE(
        db->execute("CREATE TABLE keyed (id INTEGER PRIMARY KEY, name TEXT, n INTEGER DEFAULT 5);"
                    "CREATE TABLE loose (a TEXT, b INTEGER);"
                    "CREATE TABLE parent (id INTEGER PRIMARY KEY, v INTEGER CHECK (v < 100));"
                    "CREATE TABLE child (id INTEGER PRIMARY KEY,"
                    "  parent_id INTEGER REFERENCES parent(id) ON DELETE CASCADE);"
                    "INSERT INTO keyed VALUES (1, 'one', 1), (2, 'two', 2);"
                    "INSERT INTO loose VALUES ('x', 1), ('x', 2);"
                    "INSERT INTO parent VALUES (1, 1), (2, 2);"
                    "INSERT INTO child VALUES (10, 1), (11, 2);"));
    probe.emplace(std::move(*db));
    connect("lite", {{"db_type", "sqlite"}, {"host", path}});
  }

  Result<Json> apply(Json change) {
    return call("execute_change", {{"connectionId", "lite"}, {"change", std::move(change)}});
  }
  // Reads the first column of the first row only, so the query must give a row; a column without a
  // text value comes back as "NULL".
  std::string scalar(const std::string& sql) {
    auto s = probe->prepare(sql);
    EXPECT_TRUE(s) << s.error();
    auto row = s->step();
    EXPECT_TRUE(row && *row) << sql;
    return s->column_as_text(0).value_or("NULL");
  }
  static Json row_change(const std::string& type, const Json& key, const Json& values,
                         const std::string& table = "keyed") {
    return test_support::row_change_json(type, "main", table, key, values);
  }
  // A schema other than "main", which the bulk insert does not use.
  static Json bulk(const std::string& table, Json columns, Json rows) {
    return test_support::bulk_insert_json("other", table, columns, rows);
  }
  static Json script(const std::string& type, const std::string& sql) {
    return test_support::script_json(type, sql);
  }

  std::string path;
  std::optional<db::SqliteConnection> probe;
};

}  // namespace marovent
