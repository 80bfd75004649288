#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/pg/query.hpp"

namespace marovent::db {

// The catalog queries of the object inspection commands. Values from the page are always
// bound parameters; the texts themselves are fixed.

// One object of a schema. Names repeat where the catalog allows it: routines by overloading,
// triggers and constraints from table to table. The optional parts tell those apart; without
// them the first of the kind's matches by oid is taken.
struct ObjectKey {
  std::string schema;
  std::string name;
  std::optional<std::vector<std::string>> argument_types;  // routines: the input types
  std::optional<std::string> table;                        // triggers and constraints
};

struct PgLookupStatement {
  std::string sql;
  std::vector<PgParam> params;
};

// What the one row of a DDL query holds: the statement itself, or what a builder of
// existing_ddl.hpp needs for it.
enum class DdlRow { Statement, View, MaterializedView, Sequence, Enum, Extension, Constraint };

struct DdlLookup {
  DdlRow row;
  PgLookupStatement statement;
};

// The query that reads one object's DDL, for a lower-cased kind: "view", "materialized view",
// "index", "trigger", "function", "procedure", "sequence", "enum", "extension", "constraint";
// nothing for any other kind. It yields at most one row.
std::optional<DdlLookup> pg_object_ddl_lookup(std::string_view kind, const ObjectKey& key);

// The query that finds one object's oid, for a lower-cased kind of pg_object_ddl_lookup's list
// or "table" (a relation lookup of any relation kind serves the five relation kinds); nothing
// for any other kind. It yields at most one row.
std::optional<PgLookupStatement> pg_object_oid_lookup(std::string_view kind, const ObjectKey& key);
// The text of that lookup with only the name ($1) and the schema ($2), or "" for a kind not
// served.
std::string pg_object_oid_query(std::string_view kind);

// What depends on the object of oid $1 (deptype, class, name), automatic entries first.
std::string_view pg_dependency_query();
// The relations of schema $1 (name, relkind), by kind letter in byte order, then by name.
std::string pg_schema_contents_query();

// Objects of schema $2 whose name holds $1, ignoring case: (name, schema, type), at most 100,
// by type, then name.
std::string_view pg_search_query();

// Every role but the server's predefined "pg_" ones, by name.
std::string_view pg_roles_query();
// Every membership (role, member, grantor, admin_option), the roles as plain names, by role.
std::string_view pg_memberships_query();

// What the role named $1 holds on one class of objects.
struct PrivilegeQuery {
  std::string_view object_class;  // "table", "sequence", "routine", "schema", "database"
  bool has_schema;                // the first column is the object's schema
  std::string_view sql;
};
// The five classes, in the order their entries are listed.
std::span<const PrivilegeQuery> pg_privilege_queries();

// The tablespaces users created, by name.
std::string_view pg_tablespaces_query();
// Every extension the server could install (name, default version, comment), by name.
std::string_view pg_available_extensions_query();

// A text[] value in the server's literal form, every element double-quoted.
std::string pg_text_array_literal(const std::vector<std::string>& items);

}  // namespace marovent::db
