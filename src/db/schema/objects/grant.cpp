/*
 * Builds one GRANT or REVOKE statement for one grantee and one object. grant_ddl checks the
 * grantee, then the object, then the privilege list, and returns the first error before it
 * assembles the statement. Names are double-quoted, while privilege words go in as written, which
 * is why each has to match a fixed list.
 */
#include <array>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "db/dialect/sql_quote.hpp"
#include "db/schema/objects/checks.hpp"
#include "db/schema/objects/identifiers.hpp"
#include "db/schema/objects/kinds.hpp"
#include "util/ascii.hpp"

namespace marovent::db::object_crud {
namespace {

// The whole entry has to match, so a column form such as "UPDATE (qty)" is refused.
bool is_privilege(std::string_view entry) {
  static constexpr std::array<std::string_view, 14> kPrivileges = {
      "SELECT", "INSERT", "UPDATE",  "DELETE",    "TRUNCATE", "REFERENCES", "TRIGGER",
      "USAGE",  "CREATE", "CONNECT", "TEMPORARY", "TEMP",     "EXECUTE",    "ALL"};
  // Only the copy being compared is upper-cased: "select" passes, and the caller's spelling ends
  // up in the statement, where keywords ignore case.
  return std::ranges::find(kPrivileges, ascii_upper(entry)) != kPrivileges.end();
}

// The keyword that names the object's class; tables (and any other class text) have none.
std::string_view class_keyword(std::string_view object_class) {
  if (object_class == "sequence") return "SEQUENCE ";
  if (object_class == "routine") return "ROUTINE ";
  if (object_class == "schema") return "SCHEMA ";
  if (object_class == "database") return "DATABASE ";
  return "";
}

}  // namespace

// For the classes "schema" and "database" a given object_schema is neither used nor checked.
Result<std::string> grant_object_ref(std::string_view object_class,
                                     const std::optional<std::string>& object_schema,
                                     std::string_view object_name) {
  if (auto ok = validate_object_name(object_name, sql::Dialect::Postgres); !ok)
    return fail(std::move(ok.error()));
  // Schemas and databases are not inside a schema.
  if (object_class == "database" || object_class == "schema" || !object_schema)
    return quote_ident(object_name);
  if (auto ok = validate_object_name(*object_schema, sql::Dialect::Postgres); !ok)
    return fail(std::move(ok.error()));
  return quote_ident(*object_schema) + "." + quote_ident(object_name);
}

Result<Statements> grant_ddl(const PrivilegeFields& p, bool grant) {
  if (auto ok = validate_object_name(p.grantee, sql::Dialect::Postgres); !ok)
    return fail(std::move(ok.error()));
  auto object = grant_object_ref(p.object_class, p.object_schema, p.object_name);
  if (!object) return fail(std::move(object.error()));
  // An empty list would leave nothing between the verb and ON.
  if (p.privileges.empty())
    return fail(fmt::format("{} requires at least one privilege", grant ? "GRANT" : "REVOKE"));
  for (const auto& privilege : p.privileges)
    if (!is_privilege(privilege)) return fail(fmt::format("Invalid privilege: {}", privilege));
  const std::string target = std::string(class_keyword(p.object_class)) + *object;
  const std::string privileges = fmt::format("{}", fmt::join(p.privileges, ", "));
  // The option works differently in each direction: a GRANT with it adds the right to pass the
  // privilege on, whereas a REVOKE with it takes back just that right and leaves the privilege
  // itself.
  if (grant)
    return Statements{fmt::format("GRANT {} ON {} TO {}{}", privileges, target,
                                  quote_ident(p.grantee),
                                  p.grant_option ? " WITH GRANT OPTION" : "")};
  return Statements{fmt::format("REVOKE{} {} ON {} FROM {}",
                                p.grant_option ? " GRANT OPTION FOR" : "", privileges, target,
                                quote_ident(p.grantee))};
}

}  // namespace marovent::db::object_crud
