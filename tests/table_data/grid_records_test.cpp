/*
 * Checks how the `filters` and `sorts` arguments of get_table_data are read from JSON, and how
 * command replies become text. The argument tests go through two small wrappers around extract_arg
 * and compare failures with the exact message that `invalid` composes, so a change of wording
 * fails them. The last test registers its own commands and runs them through run_command, with no
 * database involved.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "lib/command_args.hpp"
#include "lib/command_builder.hpp"
#include "lib/dispatch.hpp"
#include "models/query_result.hpp"

namespace marovent {
namespace {

using Filters = std::optional<std::vector<FilterRule>>;
using Sorts = std::optional<std::vector<SortRule>>;

// The value is put under its key first, so passing null tests a key that is present and null; a
// missing key needs extract_arg called on an empty object.
Result<Filters> filters_arg(const Json& filters) {
  return extract_arg<Filters>(Json{{"filters", filters}}, "get_table_data", "filters");
}
Result<Sorts> sorts_arg(const Json& sorts) {
  return extract_arg<Sorts>(Json{{"sorts", sorts}}, "get_table_data", "sorts");
}

std::string invalid(std::string_view key, std::string_view reason) {
  return fmt::format("invalid args `{}` for command `get_table_data`: {}", key, reason);
}

// A rule may be an object, matched by key with unknown keys such as `extra` ignored, or an array,
// matched by position: id, column, operator, value. The JSON key `operator` fills the member `op`.
TEST(GridRecords, FilterRulesReadFromObjectsAndArrays) {
  auto read = filters_arg(Json::parse(R"([
      {"id":"f1","column":"name","operator":"contains","value":"ab","extra":1},
      ["f2","age","gt","30"]])"));
  // Two layers are checked before use: the Result (did reading succeed) and the optional inside it
  // (was a list given). Hence `**read` for the vector.
  ASSERT_TRUE(read) << read.error();
  ASSERT_TRUE(*read);
  ASSERT_EQ((*read)->size(), 2u);
  const FilterRule& first = (**read)[0];
  EXPECT_EQ(first.id, "f1");
  EXPECT_EQ(first.column, "name");
  EXPECT_EQ(first.op, "contains");
  EXPECT_EQ(first.value, "ab");
  const FilterRule& second = (**read)[1];
  EXPECT_EQ(second.id + second.column + second.op + second.value, "f2agegt30");
}

TEST(GridRecords, AbsentNullAndEmptyListsMeanNoRules) {
  auto absent = extract_arg<Filters>(Json::object(), "get_table_data", "filters");
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->has_value());
  auto null = filters_arg(nullptr);
  ASSERT_TRUE(null);
  EXPECT_FALSE(null->has_value());
  auto empty = filters_arg(Json::array());
  // Unlike null, `[]` gives an optional that holds a list, and that list is empty.
  ASSERT_TRUE(empty && *empty);
  EXPECT_TRUE((*empty)->empty());
}

// One bad rule refuses the whole list, so no partial set of filters is ever returned.
TEST(GridRecords, MalformedRulesFailTheWholeArgument) {
  struct Case {
    const char* label;
    const char* filters;
    std::string reason;
  };
  // Missing fields are reported in the order id, column, operator, value, whatever the object
  // holds: `{"value":"v"}` lacks three and names `id`. Elements are read in list order, so
  // `[{"id":"f"},5]` complains of the missing `column` and never gets to the 5.
  const Case cases[] = {
      {"no value, even for null", R"([{"id":"f","column":"c","operator":"null"}])",
       "missing field `value`"},
      {"value a number", R"([{"id":"f","column":"c","operator":"eq","value":5}])",
       "invalid type: integer `5`, expected a string"},
      {"value null", R"([{"id":"f","column":"c","operator":"eq","value":null}])",
       "invalid type: null, expected a string"},
      {"first missing field in field order", R"([{"value":"v"}])", "missing field `id`"},
      {"array too short", R"([["f1","name","eq"]])",
       "invalid length 3, expected struct FilterRule with 4 elements"},
      {"array too long", R"([["f1","name","eq","x","y"]])",
       "invalid length 5, expected struct FilterRule with 4 elements"},
      {"a string element", R"(["x"])", R"(invalid type: string "x", expected struct FilterRule)"},
      {"a null element", R"([null])", "invalid type: null, expected struct FilterRule"},
      {"the first bad element wins", R"([{"id":"f"},5])", "missing field `column`"},
      {"not a list", R"({"id":"f"})", "invalid type: map, expected a sequence"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto r = filters_arg(Json::parse(c.filters));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), invalid("filters", c.reason));
  }
}

// The same two forms as filters, with three fields instead of four. The order is kept as written,
// "desc" or "ASC", and a fourth array element is an error, not ignored.
TEST(GridRecords, SortRulesHaveThreeFields) {
  auto read = sorts_arg(Json::parse(R"([{"id":"s","column":"b","order":"desc"},["t","a","ASC"]])"));
  ASSERT_TRUE(read && *read);
  EXPECT_EQ((**read)[0].order, "desc");
  EXPECT_EQ((**read)[1].column, "a");

  auto too_long = sorts_arg(Json::parse(R"([["s","a","asc","x"]])"));
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error(),
            invalid("sorts", "invalid length 4, expected struct SortRule with 3 elements"));
  auto no_order = sorts_arg(Json::parse(R"([{"id":"s","column":"a"}])"));
  ASSERT_FALSE(no_order);
  EXPECT_EQ(no_order.error(), invalid("sorts", "missing field `order`"));
  auto a_number = sorts_arg(Json::parse("[1]"));
  ASSERT_FALSE(a_number);
  EXPECT_EQ(a_number.error(),
            invalid("sorts", "invalid type: integer `1`, expected struct SortRule"));
}

TEST(GridRecords, AReplyWrittenAsTextReachesThePageUnchanged) {
  Registry registry;
  // Spacing and member order that a serialised tree would not keep.
  registry.add(make_command<Inject::None>(
      "page", Mode::Sync, []() -> Result<JsonText> { return JsonText{R"({"b":1, "a":[2.50]})"}; }));
  // A command that returns a Json tree is serialised compactly, in contrast to the text reply
  // above, which must keep its spaces.
  registry.add(make_command<Inject::None>("tree", Mode::Sync, []() -> Result<Json> {
    return Json{{"b", 1}};
  }));
  registry.add(make_command<Inject::None>("refused", Mode::Sync,
                                          []() -> Result<JsonText> { return fail("no page"); }));
  EXPECT_EQ(run_command(*registry.find("page"), {}, Json::object()),
            Result<std::string>(R"({"b":1, "a":[2.50]})"));
  EXPECT_EQ(run_command(*registry.find("tree"), {}, Json::object()),
            Result<std::string>(R"({"b":1})"));
  // A failure of a command that replies with text stays a failure with its own message; it is not
  // passed on as page text.
  EXPECT_EQ(run_command(*registry.find("refused"), {}, Json::object()),
            Result<std::string>(fail("no page")));
}

}  // namespace
}  // namespace marovent
