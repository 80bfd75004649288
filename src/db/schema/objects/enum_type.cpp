/*
 * Turns one requested change to a PostgreSQL enum type into a single SQL statement, without
 * running it. The type's schema and name go through qual first, then a visitor picks the statement
 * for the action that the variant holds. Labels become quoted literals through
 * validate_enum_label, and the first check that fails ends the build with its error.
 */
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "db/dialect/sql_quote.hpp"
#include "db/schema/objects/checks.hpp"
#include "db/schema/objects/identifiers.hpp"
#include "db/schema/objects/kinds.hpp"
#include "util/utf8.hpp"

namespace marovent::db::object_crud {

// The trimmed text is what gets quoted, so a label given as "  new " reaches the server as 'new'.
Result<std::string> validate_enum_label(std::string_view label) {
  std::string_view trimmed = trim_white_space(label);
  if (trimmed.empty()) return fail("Enum label must not be empty");
  return sql_string_literal(trimmed);
}

namespace {

Result<std::string> add_value(const std::string& type, const EnumAddValue& add) {
  auto value = validate_enum_label(add.value);
  if (!value) return value;
  // A position only when exactly one of the two is given.
  std::string position;
  if (add.before.has_value() != add.after.has_value()) {
    const bool before = add.before.has_value();
    auto label = validate_enum_label(before ? *add.before : *add.after);
    if (!label) return label;
    // The leading space lets an empty position drop out of the format below: before = "sad" gives
    // " BEFORE 'sad'".
    position = fmt::format(" {} {}", before ? "BEFORE" : "AFTER", *label);
  }
  return fmt::format("ALTER TYPE {} ADD VALUE{} {}{}", type,
                     add.if_not_exists ? " IF NOT EXISTS" : "", *value, position);
}

}  // namespace

Result<Statements> enum_ddl(const EnumParams& params) {
  auto type = qual(params.schema, params.name);
  if (!type) return fail(std::move(type.error()));
  auto statement = std::visit(
      [&](const auto& action) -> Result<std::string> {
        using A = std::decay_t<decltype(action)>;
        if constexpr (std::is_same_v<A, EnumCreate>) {
          std::vector<std::string> labels;
          // The first bad label stops the whole create. The order given is kept, and PostgreSQL
          // sorts the enum's values by it.
          for (const auto& label : action.labels) {
            auto literal = validate_enum_label(label);
            if (!literal) return literal;
            labels.push_back(std::move(*literal));
          }
          return fmt::format("CREATE TYPE {} AS ENUM ({})", *type, fmt::join(labels, ", "));
        } else if constexpr (std::is_same_v<A, EnumRenameType>) {
          if (auto ok = validate_object_name(action.new_name, sql::Dialect::Postgres); !ok)
            return fail(std::move(ok.error()));
          // The new name stays unqualified because RENAME TO takes a bare name; the type remains
          // in its schema.
          return fmt::format("ALTER TYPE {} RENAME TO {}", *type, quote_ident(action.new_name));
        } else if constexpr (std::is_same_v<A, EnumAddValue>) {
          return add_value(*type, action);
        } else if constexpr (std::is_same_v<A, EnumRenameValue>) {
          auto from = validate_enum_label(action.from);
          if (!from) return from;
          auto to = validate_enum_label(action.to);
          if (!to) return to;
          return fmt::format("ALTER TYPE {} RENAME VALUE {} TO {}", *type, *from, *to);
        } else {
          // Whatever alternative is not tested above ends here, so a new action needs its own
          // branch first or it would drop the type.
          return "DROP TYPE " + *type;
        }
      },
      params.action.value);
  if (!statement) return fail(std::move(statement.error()));
  return Statements{std::move(*statement)};
}

}  // namespace marovent::db::object_crud
