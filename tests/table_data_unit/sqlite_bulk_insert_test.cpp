#include <gtest/gtest.h>

#include <fmt/format.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "db/grid/changes/change_checks.hpp"
#include "sqlite_change_fixture.hpp"

namespace marovent {
namespace {

// Rows go as multi-row statements of up to 1000 rows (fewer when that many rows would pass
// SQLite's limit of parameters), each chunk in a savepoint of its own.
class SqliteBulkInsert : public SqliteChange {
 protected:
  void SetUp() override {
    SqliteChange::SetUp();
    ASSERT_TRUE(
        probe->execute("CREATE TABLE t (id INTEGER PRIMARY KEY, v INTEGER CHECK (v < 100))"));
  }
};

// 2500 rows of two columns: chunks of rows 1-1000, 1001-2000 and 2001-2500. A failing chunk is
// undone and run again row by row, the chunks before it in place, to name the row.
TEST_F(SqliteBulkInsert, AFailingRowIsNamedWhicheverChunkItIsIn) {
  auto cases = test_support::keyed_check_refusals(
      [](std::size_t) { return "CHECK constraint failed: v < 100"; });
  cases.insert(cases.end(),
               {{"a key of the first chunk again", test_support::keyed_rows({{1500, {10, 1}}}),
                 "row 1500: UNIQUE constraint failed: t.id"},
                {"a short row", test_support::keyed_rows({{1200, {1200}}}),
                 "row 1200: wrong number of parameters: 1 given, 2 needed"},
                {"a long row in the remainder", test_support::keyed_rows({{2001, {2001, 1, 1}}}),
                 "row 2001: wrong number of parameters: 3 given, 2 needed"}});
  test_support::expect_refused_whole(
      cases,
      [&](const Json& rows) {
        return apply(bulk("t", {"id", "v"}, rows));
      },
      [&] { return scalar("SELECT count(*) FROM t"); });
  ASSERT_TRUE(apply(bulk("t", {"id", "v"}, test_support::keyed_rows())));
  EXPECT_EQ(scalar(test_support::kKeyedTotalsSql), test_support::keyed_totals());
}

TEST_F(SqliteBulkInsert, AHundredThousandRowsLandWithTheirValues) {
  ASSERT_TRUE(probe->execute("CREATE TABLE big (n INTEGER, label TEXT, x REAL)"));
  ASSERT_TRUE(apply(bulk("big", {"n", "label", "x"}, test_support::labelled_rows(100'000))));
  EXPECT_EQ(scalar("SELECT count(*) || ' ' || count(DISTINCT n) || ' ' || sum(n) || ' ' || "
                   "sum(label = 'row ' || n || ' of Zürich, \"quoted\"' AND x = n * 0.5 + 0.25) "
                   "FROM big"),
            "100000 100000 5000050000 100000");
}

// Every kind of JSON value, bound in a multi-row statement as in a single row.
TEST_F(SqliteBulkInsert, EveryKindOfValueIsBoundAsItsOwnType) {
  ASSERT_TRUE(probe->execute("CREATE TABLE m (a, b, c, d, e, f, g)"));
  const Json row = {nullptr, true, 42, 18446744073709551615u, 0.5, "text", {{"k", {1}}}};
  ASSERT_TRUE(apply(bulk("m", {"a", "b", "c", "d", "e", "f", "g"}, {row, row})));
  EXPECT_EQ(scalar("SELECT count(*) FROM m WHERE typeof(a) || typeof(b) || typeof(c) || "
                   "typeof(d) || typeof(e) || typeof(f) || typeof(g) = "
                   "'nullintegerintegerrealrealtexttext' AND b = 1 AND c = 42 AND "
                   "d = 18446744073709551615.0 AND e = 0.5 AND f = 'text' AND g = '{\"k\":[1]}'"),
            "2");
}

// The rows never join the transaction the user left open: the import is refused, and the
// user's transaction stays open with only its own row.
TEST_F(SqliteBulkInsert, IsRefusedWhileTheUsersTransactionIsOpen) {
  auto editor = [&](const std::string& sql) {
    return call("execute_query_multi", {{"connectionId", "lite"}, {"query", sql}});
  };
  ASSERT_TRUE(editor("BEGIN; INSERT INTO t VALUES (0, 0);"));
  auto refused = apply(bulk("t", {"id", "v"}, test_support::keyed_rows()));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), db::kUserTransactionOpen);
  ASSERT_TRUE(editor("COMMIT"));
  EXPECT_EQ(scalar("SELECT count(*) || ' ' || min(id) || ' ' || max(id) FROM t"), "1 0 0");
}

// With 300 columns a chunk of 1000 rows would pass SQLite's limit of parameters (250000 in
// Debian's build), so a chunk holds as many rows as the limit allows.
TEST_F(SqliteBulkInsert, WideRowsGoInChunksWithinTheParameterLimit) {
  constexpr std::size_t kColumns = 300;
  const auto per_chunk =
      static_cast<std::size_t>(sqlite3_limit(probe->raw(), SQLITE_LIMIT_VARIABLE_NUMBER, -1)) /
      kColumns;
  ASSERT_LT(per_chunk, 1000u);
  const std::size_t count = 2 * per_chunk + 100;
  const auto columns = test_support::numbered_columns(kColumns);
  auto wide_rows = [&](const std::vector<std::pair<std::size_t, Json>>& changed = {}) {
    return test_support::numbered_rows(
        count, [](std::size_t n) { return test_support::wide_row(n, kColumns); }, changed);
  };
  ASSERT_TRUE(probe->execute(fmt::format("CREATE TABLE wide ({}, CHECK (c50 >= 0))",
                                         test_support::column_definitions(columns, "INTEGER"))));
  // The middle of the second chunk, and the remainder.
  for (std::size_t n : {per_chunk + 100, 2 * per_chunk + 50}) {
    SCOPED_TRACE(n);
    Json row = test_support::wide_row(n, kColumns);
    row[50] = -1;
    auto r = apply(bulk("wide", columns, wide_rows({{n, row}})));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), fmt::format("row {}: CHECK constraint failed: c50 >= 0", n));
    EXPECT_EQ(scalar("SELECT count(*) FROM wide"), "0");
  }
  ASSERT_TRUE(apply(bulk("wide", columns, wide_rows())));
  EXPECT_EQ(scalar("SELECT count(*) || ' ' || sum(c0) || ' ' || sum(c299) FROM wide"),
            test_support::wide_totals(count, kColumns));
}

}  // namespace
}  // namespace marovent
