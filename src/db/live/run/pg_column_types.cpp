/*
 * Names the column types of a result by looking up all their OIDs in one call, then choosing a
 * form for each column. Built-in types get a name computed from the catalog name; the others cost
 * one more catalog query per column. A failed lookup doesn't stop the work, so the list has one
 * entry per column, in column order.
 */
#include "db/live/run/pg_column_types.hpp"

#include <fmt/format.h>

#include "drivers/pg/query.hpp"
#include "util/ascii.hpp"

namespace marovent::db {
namespace {

// Types the server creates at initdb have OIDs below this; the user's and extensions' above.
constexpr Oid kFirstUserOid = 10000;

std::string_view kind_name(std::string_view typtype) {
  if (typtype == "e") return "enum";
  if (typtype == "c") return "composite";
  if (typtype == "d") return "domain";
  if (typtype == "r") return "range";
  if (typtype == "m") return "multirange";
  if (typtype == "p") return "pseudo";
  return "base";
}

std::string describe(PgLive::Session& session, Oid oid) {
  auto found = pg_exec(session.conn(),
                       "SELECT t.typname, t.typtype::text, n.nspname FROM pg_catalog.pg_type t "
                       "JOIN pg_catalog.pg_namespace n ON n.oid = t.typnamespace WHERE t.oid = "
                       "$1::oid",
                       {std::to_string(oid)});
  // Reached on a failed query as well as on an unknown OID.
  if (!found || found->rows() < 1) return fmt::format("type with OID {}", oid);
  // An unreadable or NULL cell becomes an empty string.
  auto text = [&](int col) { return found->text(0, col).value_or(std::nullopt).value_or(""); };
  return fmt::format("{} (OID {}, {} type, schema {})", text(0), oid, kind_name(text(1)), text(2));
}

}  // namespace

std::string pg_builtin_type_name(std::string_view typname) {
  // The leading underscore marks an array and is removed first: "_pg_lsn" becomes "pg_lsn", then
  // "PgLsn", then "PgLsnArray".
  bool array = typname.starts_with('_');
  if (array) typname.remove_prefix(1);
  std::string out;
  bool start = true;
  for (char c : typname) {
    if (c == '_') {
      start = true;
      continue;
    }
    out.push_back(start ? ascii_upper(c) : c);
    start = false;
  }
  if (array) out += "Array";
  return out;
}

std::vector<std::string> pg_column_types(PgLive::Session& session, const PGresult* result) {
  std::vector<Oid> oids;
  for (int c = 0; c < PQnfields(result); ++c) oids.push_back(PQftype(result, c));
  auto names = session.type_names(oids);
  std::vector<std::string> types;
  for (std::size_t i = 0; i < oids.size(); ++i) {
    // If the joint lookup failed, every name is empty and even built-in types go to `describe`.
    std::string name = names ? (*names)[i] : "";
    if (oids[i] < kFirstUserOid && !name.empty())
      types.push_back(pg_builtin_type_name(name));
    else
      types.push_back(describe(session, oids[i]));
  }
  return types;
}

}  // namespace marovent::db
