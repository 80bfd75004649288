/*
 * Pins how names, column types and expressions are checked and quoted before they go into SQL
 * text. Inputs go straight into the checking functions, with no JSON or database between, and
 * outcome() folds a Result into one string so that acceptance and refusal are compared alike.
 * Refusal texts are compared whole, so a reworded message fails here just as a changed rule does.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/dialect/sql_quote.hpp"
#include "db/schema/objects/checks.hpp"
#include "db/schema/objects/identifiers.hpp"

namespace marovent::db::object_crud {
namespace {

// What a check gave: its text on success, or "error: " and its message.
template <class T>
std::string outcome(const Result<T>& r) {
  if (!r) return "error: " + r.error();
  // A Result<void> has no value to dereference, so the branch must be chosen at compile time; with
  // a plain if the name checks, which give only success or a message, would not compile.
  if constexpr (std::is_void_v<T>)
    return "ok";
  else
    return *r;
}

struct Case {
  std::string input;
  std::string expected;
};

TEST(ObjectChecks, QuoteIdentDoublesInnerQuotesAndKeepsEverythingElse) {
  // Quoting refuses nothing: the empty name still becomes a pair of quotes, so emptiness has to be
  // caught by a separate check.
  const Case cases[] = {
      {"a\"b", "\"a\"\"b\""},
      {"", "\"\""},
      {" a ", "\" a \""},
      {"MixedCase", "\"MixedCase\""},
  };
  for (const auto& c : cases) EXPECT_EQ(quote_ident(c.input), c.expected) << c.input;
}

TEST(ObjectChecks, ObjectNamesNameTheFirstForbiddenTokenInTheFixedOrder) {
  const std::string forbidden = "error: Name contains forbidden character(s): ";
  // The token told is the first in the check's own order, not the first in the name: a'b;c has the
  // quote earlier, yet the semicolon is reported. Blank means more than ASCII spaces, as the UTF-8
  // bytes of a no-break space and an ideographic space also count as empty.
  const Case cases[] = {
      {"orders", "ok"},
      {" leading", "ok"},
      {"", "error: Name must not be empty"},
      {"   ", "error: Name must not be empty"},
      {"\t", "error: Name must not be empty"},
      {"\xC2\xA0\xE3\x80\x80", "error: Name must not be empty"},
      {"a'b;c", forbidden + ";"},
      {"a;b'c", forbidden + ";"},
      {"a/*b--c", forbidden + "--"},
      {"a--b/*c", forbidden + "--"},
      {"x/*", forbidden + "/*"},
      {"it's", forbidden + "'"},
      {"a\"b", forbidden + "\""},
      {"a\\b", forbidden + "\\"},
      {"a\\b\"c", forbidden + "\""},
      {"a-b/c*d", "ok"},
  };
  // These results must not depend on the engine, so each name here stays well under the shortest
  // length limit.
  for (const auto& c : cases)
    for (auto engine : {sql::Dialect::Postgres, sql::Dialect::MySql, sql::Dialect::Sqlite})
      EXPECT_EQ(outcome(validate_object_name(c.input, engine)), c.expected) << c.input;
}

TEST(ObjectChecks, ObjectNamesNoLongerThanTheEngineKeeps) {
  const std::string pg = "error: Name must not be longer than 63 bytes";
  const std::string my = "error: Name must not be longer than 64 characters";
  const std::string empty = "error: Name must not be empty";
  const std::string forbidden = "error: Name contains forbidden character(s): ;";
  const std::string e_acute = "\xC3\xA9";  // two bytes, one character
  std::string e_acutes;
  // Gives 32 characters in 64 bytes; used twice below it makes 64 characters in 128 bytes, which
  // MySQL accepts and PostgreSQL refuses.
  for (int i = 0; i < 32; ++i) e_acutes += e_acute;
  struct LengthCase {
    std::string name;
    std::string postgres, mysql, sqlite;
  };
  // PostgreSQL counts bytes, MySQL and MariaDB characters; SQLite has no limit.
  const LengthCase cases[] = {
      {std::string(63, 'a'), "ok", "ok", "ok"},
      {std::string(64, 'a'), pg, "ok", "ok"},
      {std::string(65, 'a'), pg, my, "ok"},
      {std::string(61, 'a') + e_acute, "ok", "ok", "ok"},
      {std::string(62, 'a') + e_acute, pg, "ok", "ok"},
      {e_acutes + e_acutes, pg, "ok", "ok"},
      {e_acutes + e_acutes + "a", pg, my, "ok"},
      // Spaces count: the name is used untrimmed.
      {" " + std::string(63, 'a'), pg, "ok", "ok"},
      // Emptiness and forbidden tokens are told first.
      {std::string(90, ' '), empty, empty, empty},
      {std::string(90, 'a') + ";", forbidden, forbidden, forbidden},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(validate_object_name(c.name, sql::Dialect::Postgres)), c.postgres) << c.name;
    EXPECT_EQ(outcome(validate_object_name(c.name, sql::Dialect::MySql)), c.mysql) << c.name;
    EXPECT_EQ(outcome(validate_object_name(c.name, sql::Dialect::Sqlite)), c.sqlite) << c.name;
  }
}

// With both parts bad, the message tells which was checked first: an empty schema beside a;b
// reports emptiness, not the semicolon.
TEST(ObjectChecks, QualChecksTheSchemaFirst) {
  EXPECT_EQ(outcome(qual("public", "t")), "\"public\".\"t\"");
  EXPECT_EQ(outcome(qual(" s", "t ")), "\" s\".\"t \"");
  EXPECT_EQ(outcome(qual("", "a;b")), "error: Name must not be empty");
  EXPECT_EQ(outcome(qual("a;b", "")), "error: Name contains forbidden character(s): ;");
  EXPECT_EQ(outcome(qual("s", "")), "error: Name must not be empty");
}

TEST(ObjectChecks, TypesAreTrimmedAndRefusedWithComments) {
  // Trimming comes before the semicolon test, so "int; " is refused although its last character is
  // a space.
  const Case cases[] = {
      {"int; ", "error: Column type must not end with ';'"},
      {"int; drop", "int; drop"},
      {"varchar(10) -- more", "error: Column type must not contain comments"},
      {"int /* x */", "error: Column type must not contain comments"},
      {"   ", "error: Column type must not be empty"},
      {"", "error: Column type must not be empty"},
      {"  numeric(10,2)  ", "numeric(10,2)"},
      {"\"my type\"[]", "\"my type\"[]"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(validate_type(c.input)), c.expected) << c.input;
}

TEST(ObjectChecks, ExpressionsAreTrimmedAndMayHoldComments) {
  // Trimming removes newlines too, so "1; \n" still counts as ending with a semicolon. Unlike a
  // type, an expression keeps its comment.
  const Case cases[] = {
      {"now()", "now()"},
      {"  0  ", "0"},
      {"1;", "error: Expression must not end with ';'"},
      {"1; \n", "error: Expression must not end with ';'"},
      {"1 -- one", "1 -- one"},
      {" \t", "error: Expression must not be empty"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(outcome(validate_expression(c.input)), c.expected) << c.input;
}

// No columns give an empty string without any parentheses, and an empty name is quoted rather than
// refused, so callers must check the names and the count themselves.
TEST(ObjectChecks, QuotedColsJoinsQuotedNames) {
  EXPECT_EQ(quoted_cols({"a", "b\"c"}), "\"a\", \"b\"\"c\"");
  EXPECT_EQ(quoted_cols({}), "");
  EXPECT_EQ(quoted_cols({""}), "\"\"");
}

}  // namespace
}  // namespace marovent::db::object_crud
