/*
 * Turns one sequence request into a single CREATE, ALTER or DROP SEQUENCE statement. The qualified
 * name is built first and a failure there ends the work; the visitor then takes the branch for the
 * action the params hold. Numbers arrive as text and go into the SQL unquoted, so the branches
 * that take them run check_numbers before they build any text.
 */
#include <algorithm>

#include <fmt/format.h>

#include "db/schema/objects/checks.hpp"
#include "db/schema/objects/kinds.hpp"

namespace marovent::db::object_crud {
namespace {

// An optional minus sign and at least one decimal digit, nothing else: the server judges the
// range.
bool is_integer_literal(std::string_view text) {
  // One sign at most is dropped: "-5" passes, while "--5", "+5" and a lone "-" do not.
  if (text.starts_with('-')) text.remove_prefix(1);
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// A number of the request with the words its error names it by.
struct NamedNumber {
  std::string_view field;
  // Points into the request instead of copying it, so the params must outlive the check; an empty
  // optional is a number that was not given.
  const std::optional<std::string>* value;
};

Result<void> check_numbers(std::initializer_list<NamedNumber> numbers) {
  // The first bad number in list order is the error; one that was not given passes.
  for (const auto& [field, number] : numbers)
    if (*number && !is_integer_literal(**number))
      return fail(fmt::format("Sequence {} must be an integer: {}", field, **number));
  return {};
}

// The option lines shared by create and alter, each on a line of its own.
std::string number_lines(const std::optional<std::string>& increment,
                         const std::optional<std::string>& min_value,
                         const std::optional<std::string>& max_value) {
  // The values are written as they came, so the caller checks them first. Increment "2" and max
  // "10" give two lines, INCREMENT BY 2 and MAXVALUE 10; with none given the text is empty.
  std::string out;
  if (increment) out += "\n  INCREMENT BY " + *increment;
  if (min_value) out += "\n  MINVALUE " + *min_value;
  if (max_value) out += "\n  MAXVALUE " + *max_value;
  return out;
}

std::string cycle_line(bool cycle) {
  return cycle ? "\n  CYCLE" : "\n  NO CYCLE";
}

}  // namespace

Result<Statements> sequence_ddl(const SequenceParams& params) {
  auto name = qual(params.schema, params.name);
  if (!name) return fail(std::move(name.error()));
  return std::visit(
      [&](const auto& action) -> Result<Statements> {
        using A = std::decay_t<decltype(action)>;
        if constexpr (std::is_same_v<A, SequenceCreate>) {
          if (auto ok = check_numbers({{"increment", &action.increment},
                                       {"min value", &action.min_value},
                                       {"max value", &action.max_value},
                                       {"start", &action.start}});
              !ok)
            return fail(std::move(ok.error()));
          std::string statement =
              "CREATE SEQUENCE " + *name +
              number_lines(action.increment, action.min_value, action.max_value);
          if (action.start) statement += "\n  START WITH " + *action.start;
          return Statements{statement + cycle_line(action.cycle)};
        } else if constexpr (std::is_same_v<A, SequenceAlter>) {
          if (auto ok = check_numbers({{"increment", &action.increment},
                                       {"min value", &action.min_value},
                                       {"max value", &action.max_value}});
              !ok)
            return fail(std::move(ok.error()));
          std::string statement =
              "ALTER SEQUENCE " + *name +
              number_lines(action.increment, action.min_value, action.max_value);
          // Cycling is optional here, unlike in create: when it is not given no line is written
          // and the sequence keeps its setting.
          if (action.cycle) statement += cycle_line(*action.cycle);
          return Statements{statement};
        } else if constexpr (std::is_same_v<A, SequenceRestart>) {
          if (auto ok = check_numbers({{"restart value", &action.with}}); !ok)
            return fail(std::move(ok.error()));
          if (!action.with) return Statements{fmt::format("ALTER SEQUENCE {} RESTART", *name)};
          return Statements{fmt::format("ALTER SEQUENCE {} RESTART WITH {}", *name, *action.with)};
        } else {
          // Any action type without a branch above ends here, so a new one needs its own branch
          // before this one.
          return Statements{"DROP SEQUENCE " + *name};
        }
      },
      params.action.value);
}

}  // namespace marovent::db::object_crud
