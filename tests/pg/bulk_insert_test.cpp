#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "change_fixture.hpp"
#include "db/grid/changes/change_checks.hpp"

namespace marovent {
namespace {

// Rows go to the server as multi-row statements of up to 1000 rows (fewer when that many rows
// would pass 65535 parameters), each chunk in a savepoint of its own.
class PgBulkInsert : public PgChange {
 protected:
  // Fails when the session holds a prepared statement: each run deallocates its own.
  void expect_no_prepared_statement_left() {
    EXPECT_TRUE(apply(script("ddl",
                             "DO $$ BEGIN IF EXISTS (SELECT FROM pg_prepared_statements) THEN "
                             "RAISE EXCEPTION 'a prepared statement was left'; END IF; END $$")));
  }
};

// 2500 rows of two columns: chunks of rows 1-1000, 1001-2000 and 2001-2500. A failing chunk is
// run again row by row, the chunks before it still in place, to name the row and its own error.
TEST_F(PgBulkInsert, AFailingRowIsNamedWhicheverChunkItIsIn) {
  ASSERT_EQ(
      run(fmt::format("CREATE TABLE {}.t (id int PRIMARY KEY, v int CHECK (v < 100))", schema)),
      "");
  auto check = [](std::size_t id) {
    return fmt::format(
        "ERROR: new row for relation \"t\" violates check constraint \"t_v_check\"\n"
        "DETAIL: Failing row contains ({}, 500).",
        id);
  };
  auto cases = test_support::keyed_check_refusals(check);
  cases.insert(
      cases.end(),
      {{"a key of the first chunk again", test_support::keyed_rows({{1500, {10, 1}}}),
        "row 1500: ERROR: duplicate key value violates unique constraint \"t_pkey\"\n"
        "DETAIL: Key (id)=(10) already exists."},
       {"text the column cannot read", test_support::keyed_rows({{1800, {1800, "abc"}}}),
        "row 1800: ERROR: invalid input syntax for type integer: \"abc\""},
       {"a NUL", test_support::keyed_rows({{1700, {1700, std::string("a\0", 2)}}}),
        "row 1700: PostgreSQL does not accept the NUL character (U+0000) in names or values"},
       {"a short row", test_support::keyed_rows({{1200, {1200}}}),
        "row 1200: ERROR: bind message supplies 1 parameters, but prepared statement \"\" "
        "requires 2"},
       {"a long row in the remainder", test_support::keyed_rows({{2001, {2001, 1, 1}}}),
        "row 2001: ERROR: bind message supplies 3 parameters, but prepared statement \"\" "
        "requires 2"}});
  test_support::expect_refused_whole(
      cases,
      [&](const Json& rows) {
        return apply(bulk("t", {"id", "v"}, rows));
      },
      [&] { return scalar("SELECT count(*) FROM t"); });
  // The same row alone fails with the same text.
  auto alone = apply(row_change("insert", {}, {{"id", 1500}, {"v", 500}}, "t"));
  ASSERT_FALSE(alone);
  EXPECT_EQ(alone.error(), check(1500));

  ASSERT_TRUE(apply(bulk("t", {"id", "v"}, test_support::keyed_rows())));
  EXPECT_EQ(scalar(test_support::kKeyedTotalsSql), test_support::keyed_totals());
  expect_no_prepared_statement_left();
}

TEST_F(PgBulkInsert, AHundredThousandRowsLandWithTheirValues) {
  ASSERT_EQ(run(fmt::format("CREATE TABLE {}.big (n int, label text, x double precision)", schema)),
            "");
  ASSERT_TRUE(apply(bulk("big", {"n", "label", "x"}, test_support::labelled_rows(100'000))));
  EXPECT_EQ(
      scalar("SELECT count(*) || ' ' || count(DISTINCT n) || ' ' || sum(n) || ' ' || "
             "bool_and(label = 'row ' || n || ' of Zürich, \"quoted\"' AND x = n * 0.5 + 0.25)"
             " FROM big"),
      "100000 100000 5000050000 true");
  expect_no_prepared_statement_left();
}

// The rows never join the transaction the user left open in the query editor: the insert is
// refused, and the user's transaction stays open with only its own row.
TEST_F(PgBulkInsert, IsRefusedWhileTheUsersTransactionIsOpen) {
  ASSERT_EQ(
      run(fmt::format("CREATE TABLE {}.t (id int PRIMARY KEY, v int CHECK (v < 100))", schema)),
      "");
  auto editor = [&](const std::string& sql) {
    return call("execute_query_multi", {{"connectionId", "pg"}, {"query", sql}});
  };
  ASSERT_TRUE(editor(fmt::format("BEGIN; INSERT INTO {}.t VALUES (0, 0)", schema)));
  auto refused = apply(bulk("t", {"id", "v"}, test_support::keyed_rows()));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), db::kUserTransactionOpen);
  ASSERT_TRUE(editor("COMMIT"));
  EXPECT_EQ(scalar("SELECT count(*) || ' ' || min(id) || ' ' || max(id) FROM t"), "1 0 0");
  expect_no_prepared_statement_left();
}

// Untyped parameters of a multi-row VALUES take the types of their target columns, in the
// prepared statement of full chunks (rows 1-1000) as in the one of the remainder (row 1001).
TEST_F(PgBulkInsert, ValuesOfManyTypesTakeTheirColumnsTypes) {
  ASSERT_EQ(run(fmt::format("SET search_path = {};"
                            "CREATE TYPE mood AS ENUM ('sad', 'happy');"
                            "CREATE TABLE mixed (i int, n numeric, b boolean, ts timestamptz,"
                            "  j jsonb, m mood, a int[], t text)",
                            schema)),
            "");
  const Json nulls =
      Json::array({nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
  auto mixed = test_support::numbered_rows(1001,
                                           [](std::size_t n) {
                                             return Json{n,
                                                         n % 2 == 0 ? Json("12.50") : Json(0.25),
                                                         n % 2 == 0,
                                                         "2024-01-02T03:04:05Z",
                                                         {{"n", n}, {"list", {1, 2}}},
                                                         n % 2 == 0 ? "happy" : "sad",
                                                         "{1,2,3}",
                                                         "x"};
                                           },
                                           {{500, nulls}, {1001, nulls}});
  ASSERT_TRUE(apply(bulk("mixed", {"i", "n", "b", "ts", "j", "m", "a", "t"}, mixed)));
  auto row = [&](int i) {
    return scalar(
        fmt::format("SELECT concat_ws('|', i, n, b, ts AT TIME ZONE 'UTC', j, m, a, t) "
                    "FROM mixed WHERE i = {}",
                    i));
  };
  EXPECT_EQ(row(2), "2|12.50|t|2024-01-02 03:04:05|{\"n\": 2, \"list\": [1, 2]}|happy|{1,2,3}|x");
  EXPECT_EQ(row(999),
            "999|0.25|f|2024-01-02 03:04:05|{\"n\": 999, \"list\": [1, 2]}|sad|{1,2,3}|x");
  EXPECT_EQ(scalar("SELECT count(*) FROM mixed WHERE num_nulls(i, n, b, ts, j, m, a, t) = 8"), "2");
  EXPECT_EQ(scalar("SELECT count(*) FROM mixed"), "1001");
}

// With 100 columns a chunk holds 655 rows (65535 parameters at most): 1400 rows are chunks of
// rows 1-655, 656-1310 and 1311-1400.
TEST_F(PgBulkInsert, WideRowsGoInChunksWithinTheParameterLimit) {
  const auto columns = test_support::numbered_columns(100);
  auto wide_rows = [](const std::vector<std::pair<std::size_t, Json>>& changed = {}) {
    return test_support::numbered_rows(
        1400, [](std::size_t n) { return test_support::wide_row(n, 100); }, changed);
  };
  ASSERT_EQ(run(fmt::format("CREATE TABLE {}.wide ({})", schema,
                            test_support::column_definitions(columns, "int"))),
            "");
  // The middle of the second chunk, and the remainder.
  for (std::size_t n : {700, 1350}) {
    SCOPED_TRACE(n);
    Json row = test_support::wide_row(n, 100);
    row[50] = "x";
    auto r = apply(bulk("wide", columns, wide_rows({{n, row}})));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(),
              fmt::format("row {}: ERROR: invalid input syntax for type integer: \"x\"", n));
    EXPECT_EQ(scalar("SELECT count(*) FROM wide"), "0");
  }
  ASSERT_TRUE(apply(bulk("wide", columns, wide_rows())));
  EXPECT_EQ(scalar("SELECT count(*) || ' ' || sum(c0) || ' ' || sum(c99) FROM wide"),
            test_support::wide_totals(1400, 100));
}

}  // namespace
}  // namespace marovent
