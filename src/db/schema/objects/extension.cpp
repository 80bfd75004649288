#include <fmt/format.h>

#include "db/dialect/sql_quote.hpp"
#include "db/schema/objects/identifiers.hpp"
#include "db/schema/objects/kinds.hpp"

namespace marovent::db::object_crud {

// An extension is no object of a schema: its name is never qualified, and `schema` is only
// where a create puts its objects (checked for every op all the same).
Result<Statements> extension_ddl(const ExtensionParams& params) {
  for (const std::string* part : {&params.schema, &params.name})
    if (auto ok = validate_object_name(*part, sql::Dialect::Postgres); !ok)
      return fail(std::move(ok.error()));
  const std::string name = quote_ident(params.name);
  return std::visit(
      [&](const auto& action) -> Result<Statements> {
        using A = std::decay_t<decltype(action)>;
        if constexpr (std::is_same_v<A, ExtensionCreate>) {
          std::string statement = fmt::format("CREATE EXTENSION IF NOT EXISTS {} WITH SCHEMA {}",
                                              name, quote_ident(params.schema));
          if (action.version) statement += " VERSION " + sql_string_literal(*action.version);
          return Statements{statement};
        } else if constexpr (std::is_same_v<A, ExtensionSetSchema>) {
          if (auto ok = validate_object_name(action.new_schema, sql::Dialect::Postgres); !ok)
            return fail(std::move(ok.error()));
          return Statements{fmt::format("ALTER EXTENSION {} SET SCHEMA {}", name,
                                        quote_ident(action.new_schema))};
        } else {
          return Statements{"DROP EXTENSION " + name};
        }
      },
      params.action.value);
}

}  // namespace marovent::db::object_crud
