/*
 * Turns an index request into one CREATE INDEX or DROP INDEX statement for PostgreSQL. Names are
 * checked before the action is looked at; a create then adds its optional parts, each left as an
 * empty string when absent.
 */
#include <fmt/format.h>

#include "db/dialect/sql_quote.hpp"
#include "db/schema/objects/checks.hpp"
#include "db/schema/objects/identifiers.hpp"
#include "db/schema/objects/kinds.hpp"
#include "util/utf8.hpp"

namespace marovent::db::object_crud {

Result<Statements> index_ddl(const IndexParams& params) {
  // The table is checked for a drop too, although only a create names it.
  for (const std::string* name : {&params.schema, &params.table, &params.name})
    if (auto ok = validate_object_name(*name, sql::Dialect::Postgres); !ok)
      return fail(std::move(ok.error()));
  const std::string table = quote_ident(params.schema) + "." + quote_ident(params.table);
  const std::string index = quote_ident(params.name);
  // A drop has to say which schema the index is in, while the create below names it bare, since
  // CREATE INDEX puts it in the table's schema.
  if (std::holds_alternative<IndexDrop>(params.action.value))
    return Statements{fmt::format("DROP INDEX {}.{}", quote_ident(params.schema), index)};

  // std::get throws if the variant holds anything but a create, so a further action needs its own
  // branch before this line.
  const auto& create = std::get<IndexCreate>(params.action.value);
  if (create.columns.empty()) return fail("Index requires at least one column");
  std::string method;
  if (auto trimmed = trim_white_space(create.method); !trimmed.empty())
    method = " USING " + quote_ident(trimmed);
  std::string predicate;
  if (create.predicate && !trim_white_space(*create.predicate).empty()) {
    auto expression = validate_expression(*create.predicate);
    if (!expression) return fail(std::move(expression.error()));
    predicate = " WHERE " + *expression;
  }
  return Statements{fmt::format("CREATE {}INDEX {} ON {}{} ({}){}", create.unique ? "UNIQUE " : "",
                                index, table, method, quoted_cols(create.columns), predicate)};
}

}  // namespace marovent::db::object_crud
