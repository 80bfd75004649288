/*
 * Builds the single ALTER TABLE statement that adds or drops a constraint. The table name is
 * checked first, then a visitor picks the clause by the type of the action, and the two are joined
 * at the end. Names are validated before they are quoted, and the first failed check ends the
 * build, so no partial statement is returned.
 */
#include <fmt/format.h>

#include "db/dialect/sql_quote.hpp"
#include "db/schema/objects/checks.hpp"
#include "db/schema/objects/foreign_key.hpp"
#include "db/schema/objects/identifiers.hpp"
#include "db/schema/objects/kinds.hpp"
#include "util/utf8.hpp"

namespace marovent::db::object_crud {
namespace {

// "ADD CONSTRAINT {name} {body}" once the name passes.
Result<std::string> named(const std::string& name, const std::string& body) {
  if (auto ok = validate_object_name(name, sql::Dialect::Postgres); !ok)
    return fail(std::move(ok.error()));
  return fmt::format("ADD CONSTRAINT {} {}", quote_ident(name), body);
}

// Shared by UNIQUE and PRIMARY KEY. The column check runs before the name check, so a request with
// both faults reports `needs_column`.
Result<std::string> constraint_key_clause(const std::string& name,
                                          const std::vector<std::string>& columns,
                                          const char* keyword, const char* needs_column) {
  if (columns.empty()) return fail(needs_column);
  return named(name, fmt::format("{} ({})", keyword, quoted_cols(columns)));
}

// Checks run in a fixed order: columns, referenced table, name, then actions. Unlike the other
// kinds, a foreign key may go without a name.
Result<std::string> foreign_key_clause(const std::string& name, const ConstraintForeignKey& key) {
  if (key.columns.empty() || key.ref_columns.empty()) return fail(kForeignKeyNeedsColumns);
  auto referenced = referenced_table(key);
  if (!referenced) return referenced;
  // A blank name lets the server name the constraint.
  std::string constraint;
  if (!trim_white_space(name).empty()) {
    if (auto ok = validate_object_name(name, sql::Dialect::Postgres); !ok)
      return fail(std::move(ok.error()));
    constraint = fmt::format("CONSTRAINT {} ", quote_ident(name));
  }
  auto actions = referential_actions(key);
  if (!actions) return actions;
  // The actions follow the closing parenthesis directly, so their text must bring its own leading
  // space, just as `constraint` brings its trailing one.
  std::string clause =
      fmt::format("ADD {}FOREIGN KEY ({}) REFERENCES {} ({}){}", constraint,
                  quoted_cols(key.columns), *referenced, quoted_cols(key.ref_columns), *actions);
  // `initially_deferred` counts only when `deferrable` is true; otherwise nothing is written and
  // PostgreSQL's default, NOT DEFERRABLE, applies.
  if (key.deferrable == true)
    clause += key.initially_deferred == true ? " DEFERRABLE INITIALLY DEFERRED"
                                             : " DEFERRABLE INITIALLY IMMEDIATE";
  return clause;
}

}  // namespace

Result<Statements> constraint_ddl(const ConstraintParams& params) {
  auto table = qual(params.schema, params.table);
  if (!table) return fail(std::move(table.error()));
  const std::string& name = params.name;
  auto clause = std::visit(
      [&](const auto& action) -> Result<std::string> {
        using A = std::decay_t<decltype(action)>;
        if constexpr (std::is_same_v<A, ConstraintCheck>) {
          // `named` checks the name again, but testing it here makes a bad name win over a bad
          // expression in the reported error.
          if (auto ok = validate_object_name(name, sql::Dialect::Postgres); !ok)
            return fail(std::move(ok.error()));
          auto expression = validate_expression(action.expression);
          if (!expression) return expression;
          return named(name, fmt::format("CHECK ({})", *expression));
        } else if constexpr (std::is_same_v<A, ConstraintUnique>) {
          return constraint_key_clause(name, action.columns, "UNIQUE",
                                       "UNIQUE constraint requires a column");
        } else if constexpr (std::is_same_v<A, ConstraintPrimaryKey>) {
          return constraint_key_clause(name, action.columns, "PRIMARY KEY",
                                       "PRIMARY KEY requires a column");
        } else if constexpr (std::is_same_v<A, ConstraintForeignKey>) {
          return foreign_key_clause(name, action);
        } else {
          // This branch takes every action type not matched above. A new alternative in the
          // variant would compile and produce a DROP unless it gets a branch of its own.
          if (auto ok = validate_object_name(name, sql::Dialect::Postgres); !ok)
            return fail(std::move(ok.error()));
          return "DROP CONSTRAINT " + quote_ident(name);
        }
      },
      params.action.value);
  if (!clause) return fail(std::move(clause.error()));
  // A check "n > 0" named ck on public.t becomes ALTER TABLE "public"."t" ADD CONSTRAINT "ck"
  // CHECK (n > 0).
  return Statements{fmt::format("ALTER TABLE {} {}", *table, *clause)};
}

}  // namespace marovent::db::object_crud
