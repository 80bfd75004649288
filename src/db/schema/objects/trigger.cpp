/*
 * Writes the one Postgres statement that creates, enables, disables or drops a trigger.
 * trigger_ddl checks and quotes the schema and trigger name first, so create_trigger gets them
 * ready to place and checks only the remaining parts. Timing and events go into the statement
 * unquoted, which is why keyword_of accepts them only from fixed lists.
 */
#include <array>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "db/dialect/sql_quote.hpp"
#include "db/schema/objects/checks.hpp"
#include "db/schema/objects/identifiers.hpp"
#include "db/schema/objects/kinds.hpp"
#include "util/ascii.hpp"
#include "util/utf8.hpp"

namespace marovent::db::object_crud {
namespace {

// `word` trimmed and upper-cased when it is one of `accepted`, else the refusal naming it.
template <std::size_t N>
Result<std::string> keyword_of(std::string_view word,
                               const std::array<std::string_view, N>& accepted,
                               const char* refusal) {
  // Only the ends are trimmed: " instead of " passes as INSTEAD OF, but two spaces between the
  // words are refused. The refusal text is formatted at run time with word as its sole argument,
  // so it may hold no placeholder beyond one {}.
  std::string upper = ascii_upper(trim_white_space(word));
  if (std::ranges::find(accepted, upper) == accepted.end())
    return fail(fmt::format(fmt::runtime(refusal), word));
  return upper;
}

// The trigger name stands without a schema, because Postgres puts a trigger in its table's schema;
// the schema is written before the table instead.
Result<std::string> create_trigger(const std::string& schema, const std::string& name,
                                   const TriggerCreate& create) {
  for (const std::string* part : {&create.table, &create.function_schema, &create.function_name})
    if (auto ok = validate_object_name(*part, sql::Dialect::Postgres); !ok)
      return fail(std::move(ok.error()));
  static constexpr std::array<std::string_view, 3> kTimings = {"BEFORE", "AFTER", "INSTEAD OF"};
  auto timing = keyword_of(create.timing, kTimings, "Invalid trigger timing: {}");
  if (!timing) return timing;
  if (create.events.empty()) return fail("Trigger requires at least one event");
  static constexpr std::array<std::string_view, 4> kEvents = {"INSERT", "UPDATE", "DELETE",
                                                              "TRUNCATE"};
  std::vector<std::string> events;
  for (const auto& event : create.events) {
    auto keyword = keyword_of(event, kEvents, "Invalid trigger event: {}");
    if (!keyword) return keyword;
    events.push_back(std::move(*keyword));
  }
  // Orientation is not refused when unknown: whatever is not STATEMENT, an empty text included,
  // becomes FOR EACH ROW.
  const char* for_each = ascii_upper(trim_white_space(create.orientation)) == "STATEMENT"
                             ? "FOR EACH STATEMENT"
                             : "FOR EACH ROW";
  // The condition is the user's SQL, placed as written inside the parentheses.
  std::string when;
  // A blank condition counts as none, since empty parentheses after WHEN would be a syntax error.
  // The leading space belongs to this text, so leaving it out leaves no gap.
  if (create.when && !trim_white_space(*create.when).empty()) when = " WHEN (" + *create.when + ")";
  std::vector<std::string> args;
  // Postgres hands trigger arguments to the function as strings, so even a number is written as a
  // string literal.
  for (const auto& arg : create.function_args) args.push_back(sql_string_literal(arg));
  return fmt::format("CREATE TRIGGER {} {} {} ON {}.{} {}{} EXECUTE FUNCTION {}.{}({})", name,
                     *timing, fmt::join(events, " OR "), schema, quote_ident(create.table),
                     for_each, when, quote_ident(create.function_schema),
                     quote_ident(create.function_name), fmt::join(args, ", "));
}

}  // namespace

Result<Statements> trigger_ddl(const TriggerParams& params) {
  for (const std::string* part : {&params.schema, &params.name})
    if (auto ok = validate_object_name(*part, sql::Dialect::Postgres); !ok)
      return fail(std::move(ok.error()));
  const std::string schema = quote_ident(params.schema);
  const std::string name = quote_ident(params.name);
  // Only a create checks the table's name; the other three quote it as it is.
  auto table = [&](const std::string& t) { return schema + "." + quote_ident(t); };
  return std::visit(
      [&](const auto& action) -> Result<Statements> {
        using A = std::decay_t<decltype(action)>;
        if constexpr (std::is_same_v<A, TriggerCreate>) {
          auto statement = create_trigger(schema, name, action);
          if (!statement) return fail(std::move(statement.error()));
          return Statements{std::move(*statement)};
        } else if constexpr (std::is_same_v<A, TriggerEnable>) {
          return Statements{
              fmt::format("ALTER TABLE {} ENABLE TRIGGER {}", table(action.table), name)};
        } else if constexpr (std::is_same_v<A, TriggerDisable>) {
          return Statements{
              fmt::format("ALTER TABLE {} DISABLE TRIGGER {}", table(action.table), name)};
        } else {
          // Trigger names are unique only within a table, so the drop has to name the table too.
          return Statements{fmt::format("DROP TRIGGER {} ON {}", name, table(action.table))};
        }
      },
      params.action.value);
}

}  // namespace marovent::db::object_crud
