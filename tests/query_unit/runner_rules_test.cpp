/*
 * Pins the small text and number rules that the database runners lean on: which statements open as
 * a query, how column types are named for PostgreSQL and MySQL, which MySQL error texts count as a
 * cancel, which rows a page keeps, and the JSON of a multi-statement result. Each test calls a
 * pure function or a small value type on fixed input, so no server is needed. The one piece of
 * shared state is the process locale, which the type-name test changes part way through.
 */
#include <gtest/gtest.h>

#include <string>

#include "../support/turkish_locale.hpp"
#include "db/live/run/mysql_runner.hpp"
#include "db/live/run/pg_column_types.hpp"
#include "db/live/run/statement_kind.hpp"
#include "models/multi_query_result.hpp"

namespace marovent::db {
namespace {

// The two functions differ on parentheses. For "  ((select 1))" opens_as_query skips the brackets
// and answers true, while notice_kind stops at the first one and answers "ddl".
TEST(OpensAsQuery, LooksPastCommentsAndParenthesesNoticeKindsPastCommentsOnly) {
  struct Case {
    const char* statement;
    bool query;
    const char* notice_kind;
  };
  // An unclosed comment swallows the rest of the text, and a lone "(" leaves no word to read, so
  // both give false and "ddl". Row-returning openers such as SELECT, TABLE and VALUES get the
  // notice kind "dml", the same as INSERT, so the notice kind cannot stand in for the query test.
  for (auto c : {Case{"SELECT 1", true, "dml"}, Case{"  ((select 1))", true, "ddl"},
                 Case{"-- why\nWITH x AS (SELECT 1) SELECT * FROM x", true, "dml"},
                 Case{"/* a */ /* b */ VALUES (1)", true, "dml"},
                 Case{"/* never closed", false, "ddl"}, Case{"TABLE t", true, "dml"},
                 Case{"INSERT INTO t VALUES (1)", false, "dml"}, Case{"SHOW TABLES", false, "ddl"},
                 Case{"EXPLAIN SELECT 1", false, "ddl"}, Case{"(", false, "ddl"}}) {
    EXPECT_EQ(opens_as_query(c.statement, sql::Dialect::Postgres), c.query) << c.statement;
    EXPECT_EQ(notice_kind(c.statement, sql::Dialect::Postgres), c.notice_kind) << c.statement;
  }
}

TEST(PgBuiltinTypeName, CapitalisesThePartsAndNamesArraysAfterTheirElement) {
  // The argument just labels a failure; the locale in force is whatever the caller has set up
  // before the call.
  auto expect_names = [](const char* locale) {
    for (auto [in, out] : {std::pair{"int4", "Int4"},
                           {"pg_node_tree", "PgNodeTree"},
                           {"_int4", "Int4Array"},
                           {"timestamptz", "Timestamptz"},
                           {"_pg_lsn", "PgLsnArray"}})
      EXPECT_EQ(pg_builtin_type_name(in), out) << locale;
  };
  expect_names("C");
  // The names are the same whatever the user's locale: "int4" is "Int4" in a Turkish one too.
  TurkishLocale turkish;
  // Turkish case rules turn "i" into a dotted capital, so upper-casing through the locale would
  // break "Int4" in this second pass.
  expect_names("tr_TR.UTF-8");
}

TEST(MySqlTypeName, FollowsTheServersTypeAndFlags) {
  // The defaults describe a plain text column, so each expectation below names just the property
  // that changes the result.
  auto field = [](enum_field_types type, unsigned flags = 0, unsigned charset = 33,
                  std::string format = "") {
    MySqlField f;
    f.type = type;
    f.flags = flags;
    f.charset = charset;
    f.format_name = std::move(format);
    return f;
  };
  EXPECT_EQ(mysql_type_name(field(MYSQL_TYPE_LONG)), "INT");
  EXPECT_EQ(mysql_type_name(field(MYSQL_TYPE_LONGLONG, UNSIGNED_FLAG)), "BIGINT UNSIGNED");
  EXPECT_EQ(mysql_type_name(field(MYSQL_TYPE_VAR_STRING)), "VARCHAR");
  // The same wire type gives VARCHAR or VARBINARY depending on the charset alone. In the lines
  // below, a BLOB in charset 33 is TEXT, the format name "json" overrides that, and ENUM_FLAG
  // turns a STRING into ENUM.
  EXPECT_EQ(mysql_type_name(field(MYSQL_TYPE_VAR_STRING, 0, kMySqlBinaryCharset)), "VARBINARY");
  EXPECT_EQ(mysql_type_name(field(MYSQL_TYPE_BLOB)), "TEXT");
  EXPECT_EQ(mysql_type_name(field(MYSQL_TYPE_BLOB, 0, 33, "json")), "JSON");
  EXPECT_EQ(mysql_type_name(field(MYSQL_TYPE_STRING, ENUM_FLAG)), "ENUM");
  EXPECT_EQ(mysql_type_name(field(MYSQL_TYPE_DATETIME)), "DATETIME");
}

TEST(MySqlCancelError, IsTheInterruptedCodeOnly) {
  EXPECT_TRUE(is_mysql_cancel_error("ERROR 1317 (70100): Query execution was interrupted"));
  EXPECT_TRUE(is_mysql_cancel_error(
      "ERROR 1969 (70100): Query execution was interrupted (max_statement_time exceeded)"));
  EXPECT_TRUE(
      is_mysql_cancel_error("ERROR 3024 (HY000): Query execution was interrupted, maximum "
                            "statement execution time exceeded"));
  // The text alone never makes a cancel.
  EXPECT_FALSE(is_mysql_cancel_error("ERROR 2013 (HY000): Lost connection: INTERRUPTED"));
  EXPECT_FALSE(
      is_mysql_cancel_error("ERROR 1146 (42S02): Table 'shop.interrupted_orders' doesn't exist"));
  // The code must be complete and followed by the rest of the server's format: a bare "ERROR 1317"
  // is refused, and so is 13170, which merely starts with the same digits.
  EXPECT_FALSE(is_mysql_cancel_error("ERROR 1317"));
  EXPECT_FALSE(is_mysql_cancel_error("ERROR 13170 (HY000): other"));
  EXPECT_FALSE(is_mysql_cancel_error("ERROR 1146 (42S02): Table 'x' doesn't exist"));
}

TEST(PageWindowRule, KeepsOnlyThePageAskedFor) {
  // The range is half open: this window keeps rows 50 to 99, and row 100 belongs to the next page.
  PageWindow w{2, 50, 50};
  EXPECT_FALSE(w.keeps(49));
  EXPECT_TRUE(w.keeps(50));
  EXPECT_TRUE(w.keeps(99));
  EXPECT_FALSE(w.keeps(100));
  // The extra parentheses keep the macro from splitting its argument at the commas inside the
  // braces. A zero or negative second value gives a window that keeps nothing, not even row 0.
  EXPECT_FALSE((PageWindow{1, 0, 0}).keeps(0));
  EXPECT_FALSE((PageWindow{1, -5, 0}).keeps(0));
}

TEST(MultiQueryResultJson, KeepsTheMemberOrder) {
  MultiQueryResult r;
  // The missing count must be written as null, and the empty result_sets as [], so neither key
  // disappears from the output.
  r.notices.push_back(StatementNotice{1, "error", "x", std::nullopt});
  r.execution_time_ms = 7;
  EXPECT_EQ(to_json(r).dump(),
            R"({"result_sets":[],"notices":[{"statement_index":1,"kind":"error","text":"x",)"
            R"("affected":null}],"execution_time_ms":7})");
}

}  // namespace
}  // namespace marovent::db
