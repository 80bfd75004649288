#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/object_crud/checks.hpp"
#include "db/object_ddl/identifiers.hpp"
#include "db/sql_quote.hpp"

namespace marovent::db::object_crud {
namespace {

// What a check gave: its text on success, or "error: " and its message.
template <class T>
std::string outcome(const Result<T>& r) {
  if (!r) return "error: " + r.error();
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
  for (const auto& c : cases)
    EXPECT_EQ(outcome(validate_object_name(c.input)), c.expected) << c.input;
}

TEST(ObjectChecks, QualChecksTheSchemaFirst) {
  EXPECT_EQ(outcome(qual("public", "t")), "\"public\".\"t\"");
  EXPECT_EQ(outcome(qual(" s", "t ")), "\" s\".\"t \"");
  EXPECT_EQ(outcome(qual("", "a;b")), "error: Name must not be empty");
  EXPECT_EQ(outcome(qual("a;b", "")), "error: Name contains forbidden character(s): ;");
  EXPECT_EQ(outcome(qual("s", "")), "error: Name must not be empty");
}

TEST(ObjectChecks, TypesAreTrimmedAndRefusedWithComments) {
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

TEST(ObjectChecks, QuotedColsJoinsQuotedNames) {
  EXPECT_EQ(quoted_cols({"a", "b\"c"}), "\"a\", \"b\"\"c\"");
  EXPECT_EQ(quoted_cols({}), "");
  EXPECT_EQ(quoted_cols({""}), "\"\"");
}

}  // namespace
}  // namespace marovent::db::object_crud
