/*
 * Checks how a statement is classed as reading or writing from its first word alone. Blanks and
 * comments ahead of that word are skipped first, and since dialects disagree on where a comment
 * ends, the same text can be classed differently. The first table holds for all three dialects,
 * the second where they part.
 */
#include "export/read_only_sql.hpp"

#include <gtest/gtest.h>

#include <string>

namespace marovent::exports {
namespace {

TEST(ReadOnlySql, LooksAtTheFirstWordAfterBlanksAndComments) {
  struct Case {
    std::string sql;
    bool read_only;
  };
  // The word is a run of letters: INSERTED is a different word from INSERT, but DELETE_ALL and
  // drop2 stop at the underscore and the digit and match. Input with no word to match, such as an
  // empty string or an unclosed comment, counts as read-only.
  const Case cases[] = {
      {"SELECT 1", true},
      {"   select * from t", true},
      {"WITH x AS (SELECT 1) SELECT * FROM x", true},
      {"EXPLAIN SELECT 1", true},
      {"values (1)", true},
      {"SHOW TABLES", true},
      {"(SELECT 1)", true},
      {"1", true},
      {"", true},
      {"INSERTED", true},
      {"delete from t", false},
      {" DrOp TABLE t", false},
      {"insert into t values (1)", false},
      {"UPDATE t SET a = 1", false},
      {"ALTER TABLE t ADD c int", false},
      {"truncate t", false},
      {"CREATE TABLE u (a int)", false},
      {"REPLACE INTO t VALUES (1)", false},
      {"DELETE_ALL", false},
      {"drop2", false},
      {"/* x */ DELETE FROM t", false},
      {"/* a */ /* b */DELETE FROM t", false},
      {"/**/delete from t", false},
      {"-- note\nDELETE FROM t", false},
      {"-- one\n  -- two\r\n\tUPDATE t SET a = 1", false},
      {"/* x */ SELECT 1", true},
      {"-- only a comment", true},
      {"/* never closed DELETE", true},
      {"\xC2\xA0\xE2\x80\x83\xE3\x80\x80"
       "DELETE FROM t",
       false},  // NBSP, em space, ideographic
      {"\xE2\x80\x8B"
       "DELETE FROM t",
       true},  // zero-width space is not white space
      {"\xFF"
       "DELETE FROM t",
       true},
      {"\v\f\r\n\x85 drop table t", true},  // a lone 0x85 byte is not U+0085
      {"\v\f\r\n\xC2\x85 drop table t", false},
  };
  for (const auto& c : cases)
    for (auto dialect : {sql::Dialect::Postgres, sql::Dialect::MySql, sql::Dialect::Sqlite})
      EXPECT_EQ(is_read_only_sql(c.sql, dialect), c.read_only) << c.sql;
}

TEST(ReadOnlySql, ReadsCommentsAsTheDialectDoes) {
  struct Case {
    std::string sql;
    sql::Dialect dialect;
    bool read_only;
  };
  const Case cases[] = {
      {"# note\nDELETE FROM t", sql::Dialect::MySql, false},
      {"/*!40101 DELETE FROM t */", sql::Dialect::MySql, false},
      {"/*M!100100 drop table t */", sql::Dialect::MySql, false},
      {"/*!40101 DELETE FROM t */", sql::Dialect::Postgres, true},
      {"/* a /* b */ DELETE FROM t */ SELECT 1", sql::Dialect::Postgres, true},
      {"/* a /* b */ DELETE FROM t */ SELECT 1", sql::Dialect::Sqlite, false},
      {"--\tDELETE\nSELECT 1", sql::Dialect::MySql, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_read_only_sql(c.sql, c.dialect), c.read_only)
        << c.sql << " " << sql::dialect_name(c.dialect);
}

}  // namespace
}  // namespace marovent::exports
