#pragma once

#include <string>
#include <string_view>

#include "db/schema/compare/snapshot.hpp"
#include "db/schema/compare/sync_sql.hpp"

namespace marovent::db::schema_diff {

// Engines print the objects of another schema with its name in front ("p34a.t", "`db`.`t`").
// Compared with another schema, the source's texts would then make the target read the
// source's objects; these turn the source schema's qualifier into the target's.

// Every `from` followed by "." at the start of a name and outside string literals becomes `to`
// followed by ".". `from` and `to` are the qualifiers as the engine prints them (PostgreSQL:
// as quote_ident writes the schema; MySQL: between backticks). In PostgreSQL the names inside
// '…'::reg… literals (nextval('p34a.s'::regclass)) are rewritten too; other literals never.
std::string rebase_schema(Dialect dialect, std::string_view text, std::string_view from,
                          std::string_view to);

// The source's view bodies, defaults, generated expressions, checks, index definitions, types,
// collations, partition keys and bounds, domains, and its foreign keys
// into its own schema, as they would read in the target's schema. Nothing changes when the two
// schema names are equal.
void rebase_snapshot(SchemaSnapshot& source, const SchemaSnapshot& target);

}  // namespace marovent::db::schema_diff
