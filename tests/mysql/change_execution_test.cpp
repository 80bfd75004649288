#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

#include "../support/change_records.hpp"

#include "db/grid/changes/change_checks.hpp"
#include "schema_app.hpp"

namespace marovent {
namespace {

// Each test works in a database of its own.
class MySqlChange : public MySqlSchemaTest {
 protected:
  void SetUp() override {
    MySqlSchemaTest::SetUp();
    db_name = std::string("chg_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_EQ(run({fmt::format("DROP DATABASE IF EXISTS {}", db_name),
                   fmt::format("CREATE DATABASE {}", db_name),
                   fmt::format("CREATE TABLE {}.keyed (id INT PRIMARY KEY, name TEXT, n INT "
                               "DEFAULT 5)",
                               db_name),
                   fmt::format("CREATE TABLE {}.loose (a TEXT, b INT)", db_name),
                   fmt::format("CREATE TABLE {}.parent (id INT PRIMARY KEY, v INT CHECK (v < "
                               "100), big LONGTEXT)",
                               db_name),
                   fmt::format("INSERT INTO {}.keyed VALUES (1, 'one', 1), (2, 'two', 2)", db_name),
                   fmt::format("INSERT INTO {}.loose VALUES ('x', 1), ('x', 2)", db_name)}),
              "");
  }
  void TearDown() override { run({fmt::format("DROP DATABASE IF EXISTS {}", db_name)}); }

  std::string scalar(const std::string& sql) {
    testing_env::MySqlServer my;
    auto session = db::open_mysql_session(my.options(), std::chrono::seconds(10));
    EXPECT_TRUE(session);
    return session ? testing_env::mysql_scalar(session->get(), sql) : "";
  }
  std::string table(const std::string& name) { return db_name + "." + name; }
  Result<Json> apply(Json change) {
    return call("execute_change", {{"connectionId", "my"}, {"change", std::move(change)}});
  }
  Json row_change(const std::string& type, const Json& key, const Json& values,
                  const std::string& table = "keyed") {
    return test_support::row_change_json(type, db_name, table, key, values);
  }
  Json bulk(Json columns, Json rows) {
    return test_support::bulk_insert_json(db_name, "parent", columns, rows);
  }

  std::string db_name;
};

TEST_F(MySqlChange, RowStatementsCountMatchedRowsAndStopAtOne) {
  EXPECT_TRUE(apply(row_change("update", {{"id", 1}}, {{"name", "uno"}})));
  // The same value again: the row matches, so the change succeeds.
  EXPECT_TRUE(apply(row_change("update", {{"id", 1}}, {{"name", "uno"}})));
  EXPECT_EQ(scalar("SELECT name FROM " + table("keyed") + " WHERE id = 1"), "uno");
  // Two rows share the "key": LIMIT 1 changes one of them.
  EXPECT_TRUE(apply(row_change("update", {{"a", "x"}}, {{"b", 7}}, "loose")));
  EXPECT_EQ(scalar("SELECT count(*) FROM " + table("loose") + " WHERE b = 7"), "1");
  EXPECT_TRUE(apply(row_change("delete", {{"a", "x"}}, {}, "loose")));
  EXPECT_EQ(scalar("SELECT count(*) FROM " + table("loose")), "1");

  struct Case {
    Json change;
    std::string error;
  };
  const Case refusals[] = {
      {row_change("update", {{"id", 99}}, {{"name", "z"}}),
       "row was modified or removed by another session"},
      {row_change("delete", {{"id", nullptr}}, {}),
       "row was modified or removed by another session"},
      {row_change("delete", Json::object(), {}),
       "cannot delete a row without a primary key (MySQL has no ctid)"},
      {{{"type", "rebuild_table"}, {"id", "d"}, {"sql", "SELECT 1"}},
       "Object management is PostgreSQL-only"},
      {bulk(Json::array(), Json::array()), "bulk insert requires non-empty columns and rows"},
      {bulk({"id", "v"}, Json::array()), "bulk insert requires non-empty columns and rows"},
      {bulk({"id", "v"}, {{1, 1}, {2}}), "row 2: wrong number of parameters: 1 given, 2 needed"},
  };
  for (const auto& r : refusals) {
    auto applied = apply(r.change);
    ASSERT_FALSE(applied) << r.change.dump();
    EXPECT_EQ(applied.error(), r.error);
  }
}

// A "ddl" change runs its text as one statement; a second statement in the text is refused by
// the server and nothing of it runs.
TEST_F(MySqlChange, DdlRunsOneStatement) {
  auto ddl = [&](const std::string& sql) {
    return apply({{"type", "ddl"}, {"id", "d"}, {"sql", sql}});
  };
  ASSERT_TRUE(ddl(fmt::format("ALTER TABLE {} ADD COLUMN extra INT DEFAULT 3", table("loose"))));
  EXPECT_EQ(scalar("SELECT group_concat(extra) FROM " + table("loose")), "3,3");

  auto two =
      ddl(fmt::format("CREATE TABLE {} (a INT); DROP TABLE {}", table("made"), table("keyed")));
  ASSERT_FALSE(two);
  EXPECT_NE(two.error().find("1064"), std::string::npos) << two.error();
  EXPECT_EQ(scalar(fmt::format("SELECT count(*) FROM information_schema.tables WHERE "
                               "table_schema = '{}' AND table_name IN ('made', 'keyed')",
                               db_name)),
            "1");
}

// A change naming a schema or table longer than MariaDB keeps is refused with the limit, in
// characters, before anything is sent; a name of the limit is the server's to answer.
TEST_F(MySqlChange, NamesLongerThanTheServerKeepsAreRefused) {
  const std::string too_long(65, 'n');
  std::string wide;
  for (int i = 0; i < 65; ++i) wide += "\u00e9";  // 130 bytes, 65 characters
  struct Case {
    Json change;
    std::string error;
  };
  const std::string limit = "Name must not be longer than 64 characters";
  const Case refusals[] = {
      {{{"type", "drop_table"}, {"id", "d"}, {"schema", db_name}, {"table", too_long}}, limit},
      {{{"type", "empty_table"}, {"id", "e"}, {"schema", too_long}, {"table", "keyed"}}, limit},
      {{{"type", "drop_table"}, {"id", "d"}, {"schema", db_name}, {"table", wide}}, limit},
      {row_change("delete", {{"id", 1}}, {}, too_long), limit},
  };
  for (const auto& r : refusals) {
    auto applied = apply(r.change);
    ASSERT_FALSE(applied) << r.change.dump();
    EXPECT_EQ(applied.error(), r.error) << r.change.dump();
  }
  EXPECT_EQ(scalar("SELECT count(*) FROM " + table("keyed")), "2");

  const std::string edge(64, 'e');
  ASSERT_EQ(run({fmt::format("CREATE TABLE {}.{} (a INT)", db_name, edge)}), "");
  EXPECT_TRUE(apply({{"type", "drop_table"}, {"id", "d"}, {"schema", db_name}, {"table", edge}}));
  EXPECT_EQ(scalar(fmt::format("SELECT count(*) FROM information_schema.tables WHERE "
                               "table_schema = '{}' AND table_name = '{}'",
                               db_name, edge)),
            "0");
}

TEST_F(MySqlChange, DefaultsAndBulkRows) {
  EXPECT_TRUE(apply(row_change("insert", {}, Json::object(), "loose")));
  EXPECT_TRUE(apply(row_change("insert", {}, {{"id", 3}, {"name", true}})));
  EXPECT_EQ(scalar("SELECT concat(name, n) FROM " + table("keyed") + " WHERE id = 3"), "15");

  auto failed = apply(bulk({"id", "v"}, {{1, 1}, {2, 2}, {3, 300}}));
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().find("CONSTRAINT"), std::string::npos) << failed.error();
  EXPECT_EQ(scalar("SELECT count(*) FROM " + table("parent")), "0");
}

// While the user's transaction is open on the query editor's session a change would run beside
// it and wait on its locks, or, were it to join it, stay unseen by other sessions until the
// user's COMMIT and be discarded by a ROLLBACK. Every type is refused and nothing runs.
TEST_F(MySqlChange, EveryChangeIsRefusedWhileTheUsersTransactionIsOpen) {
  auto editor = [&](const std::string& sql) {
    return call("execute_query_multi", {{"connectionId", "my"}, {"query", sql}});
  };
  ASSERT_TRUE(editor(
      fmt::format("START TRANSACTION; INSERT INTO {} (id, v) VALUES (7, 7)", table("parent"))));
  for (const auto& change : test_support::one_change_of_each_type(db_name)) {
    auto r = apply(change);
    ASSERT_FALSE(r) << change.dump();
    EXPECT_EQ(r.error(), db::kUserTransactionOpen) << change.dump();
  }
  ASSERT_TRUE(editor("ROLLBACK"));
  EXPECT_EQ(scalar("SELECT count(*) FROM " + table("parent")), "0");
  EXPECT_EQ(scalar("SELECT group_concat(name ORDER BY id) FROM " + table("keyed")), "one,two");
  EXPECT_EQ(scalar("SELECT count(*) FROM " + table("loose")), "2");
  EXPECT_TRUE(apply(bulk({"id", "v"}, {{10, 10}})));
  EXPECT_EQ(scalar("SELECT group_concat(id ORDER BY id) FROM " + table("parent")), "10");
}

// Binary cells are shown in the hex form of binary data, and an edit in that form writes the
// bytes, also as the key of the row; a text column keeps such a text as it is.
TEST_F(MySqlChange, BinaryCellsAreEditedInTheirHexForm) {
  ASSERT_EQ(
      run({fmt::format("CREATE TABLE {}.bin (k VARBINARY(4) PRIMARY KEY, b BLOB, t TEXT)", db_name),
           fmt::format("INSERT INTO {}.bin VALUES (x'0001', x'00', 'x')", db_name)}),
      "");
  auto hex = [&](const char* column) {
    return scalar(fmt::format("SELECT HEX({}) FROM {}", column, table("bin")));
  };
  EXPECT_TRUE(apply(row_change("update", {{"k", "\\x0001"}},
                               {{"b", "\\x89504e470d0a1a0a"}, {"t", "\\x41"}}, "bin")));
  EXPECT_EQ(hex("b"), "89504E470D0A1A0A");
  EXPECT_EQ(scalar("SELECT t FROM " + table("bin")), "\\x41");
  EXPECT_TRUE(apply(row_change("insert", {}, {{"k", "\\xff"}, {"b", "\\x"}}, "bin")));
  EXPECT_EQ(scalar(fmt::format("SELECT HEX(b) FROM {} WHERE k = x'ff'", table("bin"))), "");
  EXPECT_TRUE(apply(row_change("delete", {{"k", "\\xff"}}, {}, "bin")));
  EXPECT_TRUE(apply(test_support::bulk_insert_json(
      db_name, "bin", {"k", "b"}, Json::array({Json::array({"\\x0a0b", "\\xcafe"})}))));
  EXPECT_EQ(scalar(fmt::format("SELECT HEX(b) FROM {} WHERE k = x'0a0b'", table("bin"))), "CAFE");
  // What the grid reads back is the same hex form.
  auto page =
      call("get_table_data", {{"connectionId", "my"},
                              {"schema", db_name},
                              {"table", "bin"},
                              {"sorts", {{{"id", "s"}, {"column", "k"}, {"order", "asc"}}}}});
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ((*page)["rows"][0][0], "\\x0001");
  EXPECT_EQ((*page)["rows"][0][1], "\\x89504e470d0a1a0a");
  EXPECT_EQ((*page)["rows"][1][1], "\\xcafe");
}

TEST_F(MySqlChange, LargeImportsGoInChunks) {
  Json rows = Json::array();
  for (int i = 0; i < 100'000; ++i) rows.push_back({i, i % 100, "r"});
  ASSERT_TRUE(apply(bulk({"id", "v", "big"}, rows)));
  EXPECT_EQ(scalar("SELECT count(*) FROM " + table("parent")), "100000");
  ASSERT_TRUE(
      apply({{"type", "empty_table"}, {"id", "e"}, {"schema", db_name}, {"table", "parent"}}));

  const std::string mib(1 << 20, 'm');
  Json large = Json::array();
  for (int i = 0; i < 40; ++i) large.push_back({i, 1, mib});
  ASSERT_TRUE(apply(bulk({"id", "v", "big"}, large)));
  EXPECT_EQ(scalar("SELECT count(*) FROM " + table("parent")), "40");
  ASSERT_TRUE(
      apply({{"type", "empty_table"}, {"id", "e"}, {"schema", db_name}, {"table", "parent"}}));

  // The last chunk fails: the earlier ones are undone with it.
  large.back() = {39, 500, mib};
  EXPECT_FALSE(apply(bulk({"id", "v", "big"}, large)));
  EXPECT_EQ(scalar("SELECT count(*) FROM " + table("parent")), "0");
}

}  // namespace
}  // namespace marovent
