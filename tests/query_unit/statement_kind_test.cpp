/*
 * Checks how a statement is classified before it runs and how its outcome is read afterwards. The
 * first word picks "select", "dml" or "ddl", a PostgreSQL check decides whether rows may come
 * back, and the command tag yields the affected count. That count ends up in a StatementNotice,
 * whose JSON form is pinned last.
 */
#include "db/live/run/statement_kind.hpp"

#include <gtest/gtest.h>

#include "db/live/run/command_tag.hpp"
#include "models/statement_notice.hpp"

namespace marovent::db {
namespace {

// Parentheses are not skipped, so "(SELECT 1)" is "ddl". The word is read as letters and compared
// whole: "select1" stops at the digit and is "select", while "selected" is a different word and
// falls to "ddl", as does empty text.
TEST(StatementKind, ReadsTheFirstWordAfterWhitespaceAndComments) {
  struct {
    const char* statement;
    const char* kind;
  } cases[] = {
      {"  with x as (select 1) select * from x", "select"},
      {"SELECT 1", "select"},
      {"\xC2\xA0\xE3\x80\x80TaBlE t", "select"},
      {"values (1)", "select"},
      {"Update t set a = 1", "dml"},
      {"insert into t values (1)", "dml"},
      {"\nDELETE FROM t", "dml"},
      {"EXPLAIN SELECT 1", "ddl"},
      {"SHOW TABLES", "ddl"},
      {"(SELECT 1)", "ddl"},
      {"-- note\nSELECT 1", "select"},
      {"/* a */ delete from t", "dml"},
      {"selected", "ddl"},
      {"select1", "select"},
      {"", "ddl"},
      {"CREATE TABLE t (a int)", "ddl"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(statement_kind(c.statement, sql::Dialect::Postgres), c.kind) << c.statement;
}

// Only these can answer with rows, so only these are described before they run.
TEST(StatementKind, APostgresStatementMayReturnRowsByItsWordsOutsideQuotesAndComments) {
  for (const char* yes :
       {"UPDATE t SET a = 1 RETURNING a", "insert into t values (1) returning *",
        "DELETE FROM t RETURNING\n id", "execute q(1)", "FETCH 5 FROM c", "SHOW work_mem",
        "explain analyze delete from t", "CALL p(1)", "/* x */ CALL p(1)"})
    EXPECT_TRUE(pg_may_return_rows(yes)) << yes;
  // RETURNING counts only as a whole word outside quotes, comments and dollar-quoted text;
  // "returnings" is just a table name here.
  for (const char* no : {"UPDATE t SET a = 'returning'", "DELETE FROM t -- returning",
                         "UPDATE t SET \"returning\" = 1", "CREATE TABLE t (a int)",
                         "INSERT INTO t VALUES (1)", "DO $$ BEGIN PERFORM 1; END $$",
                         "UPDATE t SET a = $x$returning$x$", "UPDATE returnings SET a = 1"})
    EXPECT_FALSE(pg_may_return_rows(no)) << no;
}

// The whole last word must parse, with at most one sign, so "3a" and "+-3" give no count. One past
// the largest 64-bit value also gives none instead of wrapping round. Trailing spaces are ignored.
TEST(AffectedFromTag, ReadsTheLastWordAsASigned64BitDecimal) {
  struct {
    const char* tag;
    std::optional<std::int64_t> affected;
  } cases[] = {
      {"INSERT 0 3", 3},
      {"UPDATE 0", 0},
      {"SELECT 120", 120},
      {"DELETE 2  ", 2},
      {"X +7", 7},
      {"X -7", -7},
      {"X 9223372036854775807", INT64_MAX},
      {"X -9223372036854775808", INT64_MIN},
      {"X 9223372036854775808", std::nullopt},
      {"CREATE TABLE", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"X 3a", std::nullopt},
      {"X +", std::nullopt},
      {"X +-3", std::nullopt},
      {"X 1 2", 2},
      {"7", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(affected_from_tag(c.tag), c.affected) << c.tag;
}

TEST(StatementNoticeJson, KeepsTheFieldOrderAndNullCount) {
  // An unknown count is written as null, which keeps it apart from a real zero.
  EXPECT_EQ(to_json(StatementNotice{1, "error", "boom", std::nullopt}).dump(),
            R"({"statement_index":1,"kind":"error","text":"boom","affected":null})");
  EXPECT_EQ(to_json(StatementNotice{0, "dml", "3", 3}).dump(),
            R"({"statement_index":0,"kind":"dml","text":"3","affected":3})");
}

}  // namespace
}  // namespace marovent::db
