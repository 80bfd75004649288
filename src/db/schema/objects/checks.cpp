/*
 * Checks and quotes the pieces from which the object builders assemble their SQL. Names are
 * validated and then quoted, whereas types and expressions stay SQL text and are only trimmed and
 * screened. Callers should use the returned text, not their input.
 */
#include "db/schema/objects/checks.hpp"

#include "db/dialect/sql_quote.hpp"
#include "db/schema/objects/identifiers.hpp"
#include "util/utf8.hpp"

namespace marovent::db::object_crud {

Result<std::string> qual(std::string_view schema, std::string_view name) {
  if (auto ok = validate_object_name(schema, sql::Dialect::Postgres); !ok)
    return fail(std::move(ok.error()));
  if (auto ok = validate_object_name(name, sql::Dialect::Postgres); !ok)
    return fail(std::move(ok.error()));
  return quote_qualified(schema, name);
}

// An empty list gives an empty string, so callers that need at least one column must check that
// first.
std::string quoted_cols(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) {
    if (!out.empty()) out += ", ";
    out += quote_ident(name);
  }
  return out;
}

Result<std::string> validate_type(std::string_view type) {
  // Trimming comes before the tests, so "int ; " is caught as ending in ';' and a type of blanks
  // only counts as empty.
  std::string_view trimmed = trim_white_space(type);
  if (trimmed.empty()) return fail("Column type must not be empty");
  if (trimmed.ends_with(';')) return fail("Column type must not end with ';'");
  // Looks at the raw text without regard to quotes, so a quoted type name such as "a--b" is
  // refused too.
  if (trimmed.find("--") != std::string_view::npos || trimmed.find("/*") != std::string_view::npos)
    return fail("Column type must not contain comments");
  return std::string(trimmed);
}

Result<std::string> validate_expression(std::string_view expression) {
  std::string_view trimmed = trim_white_space(expression);
  if (trimmed.empty()) return fail("Expression must not be empty");
  if (trimmed.ends_with(';')) return fail("Expression must not end with ';'");
  return std::string(trimmed);
}

}  // namespace marovent::db::object_crud
