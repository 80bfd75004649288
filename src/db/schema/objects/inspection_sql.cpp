/*
 * Builds the text and parameters of PostgreSQL catalog queries and runs none of them. For looking
 * up a single object, a kind such as "trigger" is found in a constant table, whose entry pairs a
 * select list with a shared source; lookup joins the two and binds the name, the schema and
 * sometimes a third value. Search, privileges, roles and the other listings are fixed texts handed
 * out as they are. Values from callers travel as bound parameters and are not written into the
 * SQL.
 */
#include "db/schema/objects/inspection_sql.hpp"

#include <fmt/format.h>

#include <array>

namespace marovent::db {
namespace {

// Tells lookup which optional part of the ObjectKey may fill $3. None means the name and schema
// are enough.
enum class Narrowing { None, ArgumentTypes, Table };

// Where one kind of object is found by name ($1) and schema ($2), and what else can narrow
// the match ($3) when the kind's names repeat.
struct Source {
  // Has to end inside its WHERE clause, because the narrowing test is appended straight after it.
  std::string_view from_where;
  Narrowing narrowing = Narrowing::None;
  std::string_view narrowed = "";  // the test added when the key has the narrowing part
  std::string_view oid = "";       // ambiguous kinds: the first match by this oid is taken
};

// pg_class holds tables, views, indexes and sequences together, and their names are unique within
// a schema, so no narrowing is needed.
constexpr Source kRelation{
    "FROM pg_class c JOIN pg_namespace n ON c.relnamespace=n.oid WHERE c.relname=$1 AND "
    "n.nspname=$2"};
// The relkind test keeps a table or an index of the same name from being handed to pg_get_viewdef.
constexpr Source kView{
    "FROM pg_class c JOIN pg_namespace n ON c.relnamespace=n.oid WHERE c.relname=$1 AND "
    "n.nspname=$2 AND c.relkind='v'"};
constexpr Source kMatview{"FROM pg_matviews WHERE matviewname=$1 AND schemaname=$2"};
// An index is found among the indexes of the schema's tables.
constexpr Source kIndex{
    "FROM pg_index ix JOIN pg_class i ON i.oid=ix.indexrelid JOIN pg_class t ON "
    "t.oid=ix.indrelid JOIN pg_namespace n ON t.relnamespace=n.oid WHERE i.relname=$1 AND "
    "n.nspname=$2"};
// Trigger names are unique only within a table, hence the narrowing. Internal triggers, such as
// those PostgreSQL creates to enforce foreign keys, are left out.
constexpr Source kTrigger{
    "FROM pg_trigger t JOIN pg_class c ON t.tgrelid=c.oid JOIN pg_namespace n ON "
    "c.relnamespace=n.oid WHERE t.tgname=$1 AND n.nspname=$2 AND NOT t.tgisinternal",
    Narrowing::Table, " AND c.relname=$3", "t.oid"};
// The input types as get_functions lists them.
constexpr Source kRoutine{
    "FROM pg_proc p JOIN pg_namespace n ON p.pronamespace=n.oid WHERE p.proname=$1 AND "
    "n.nspname=$2",
    Narrowing::ArgumentTypes,
    " AND ARRAY(SELECT unnest(p.proargtypes::regtype[]::text[])) = $3::text[]", "p.oid"};
constexpr Source kSequence{
    "FROM information_schema.sequences WHERE sequence_name=$1 AND sequence_schema=$2"};
// pg_type also holds base, composite and domain types; typtype 'e' keeps just the enums.
constexpr Source kEnum{
    "FROM pg_type t JOIN pg_namespace n ON t.typnamespace=n.oid WHERE t.typname=$1 AND "
    "n.nspname=$2 AND t.typtype='e'"};
// An extension's name is unique in the whole database, so the schema test does not choose between
// candidates; it makes the lookup miss when the extension is installed in another schema.
constexpr Source kExtension{
    "FROM pg_extension e JOIN pg_namespace n ON e.extnamespace=n.oid WHERE e.extname=$1 AND "
    "n.nspname=$2"};
// Two tables of one schema may each have a constraint of the same name, so the table decides when
// it is known. The join on conrelid leaves out constraints on domains, which belong to no table.
constexpr Source kConstraint{
    "FROM pg_constraint c JOIN pg_class cl ON c.conrelid=cl.oid JOIN pg_namespace ns ON "
    "cl.relnamespace=ns.oid WHERE c.conname=$1 AND ns.nspname=$2",
    Narrowing::Table, " AND cl.relname=$3", "c.oid"};

// The select list uses the aliases of its source (c, t, p and so on), so the two have to be
// changed together. The row value goes back to the caller with the statement and tells which set
// of columns to expect.
struct DdlQuery {
  std::string_view kind;
  DdlRow row;
  std::string_view select;
  const Source& source;
};

// Kinds whose row is Statement, View or MaterializedView select one text column; the others select
// the separate parts of a statement, in a fixed order. A plain table has no entry, so asking for
// its DDL finds nothing, although its oid can be looked up below.
constexpr std::array kDdlQueries{
    DdlQuery{"view", DdlRow::View, "pg_get_viewdef(c.oid, true)", kView},
    DdlQuery{"materialized view", DdlRow::MaterializedView, "definition", kMatview},
    // An index of a partitioned table is printed ON ONLY the table, which makes an index that
    // stays invalid until each partition's is attached; without ONLY it covers the partitions.
    DdlQuery{"index", DdlRow::Statement,
             "(SELECT CASE WHEN i.relkind = 'I' THEN overlay(d.def PLACING ' ON ' FROM "
             "strpos(d.def, ' ' || quote_ident(i.relname) || ' ON ONLY ') + "
             "length(quote_ident(i.relname)) + 1 FOR 9) ELSE d.def END FROM (SELECT "
             "pg_get_indexdef(ix.indexrelid) AS def) d)",
             kIndex},
    DdlQuery{"trigger", DdlRow::Statement, "pg_get_triggerdef(t.oid)", kTrigger},
    DdlQuery{"function", DdlRow::Statement, "pg_get_functiondef(p.oid)", kRoutine},
    DdlQuery{"procedure", DdlRow::Statement, "pg_get_functiondef(p.oid)", kRoutine},
    DdlQuery{"sequence", DdlRow::Sequence,
             "sequence_name::text, sequence_schema::text, start_value::text, "
             "minimum_value::text, maximum_value::text, increment::text, cycle_option::text",
             kSequence},
    DdlQuery{"enum", DdlRow::Enum,
             "t.typname, n.nspname, ARRAY(SELECT e.enumlabel FROM pg_enum e WHERE "
             "e.enumtypid=t.oid ORDER BY e.enumsortorder)",
             kEnum},
    DdlQuery{"extension", DdlRow::Extension, "e.extname, n.nspname, e.extversion::text",
             kExtension},
    DdlQuery{"constraint", DdlRow::Constraint,
             "c.conname, ns.nspname, cl.relname, pg_get_constraintdef(c.oid)", kConstraint},
};

// Each select is a single oid column, so unlike DdlQuery no row layout is needed.
struct OidQuery {
  std::string_view kind;
  std::string_view select;
  const Source& source;
};

// The relation lookup takes any relation of the name, whatever its kind.
constexpr std::array kOidQueries{
    OidQuery{"table", "c.oid", kRelation},
    OidQuery{"view", "c.oid", kRelation},
    OidQuery{"materialized view", "c.oid", kRelation},
    OidQuery{"index", "c.oid", kRelation},
    OidQuery{"sequence", "c.oid", kRelation},
    OidQuery{"enum", "t.oid", kEnum},
    OidQuery{"trigger", "t.oid", kTrigger},
    OidQuery{"function", "p.oid", kRoutine},
    OidQuery{"procedure", "p.oid", kRoutine},
    OidQuery{"extension", "e.oid", kExtension},
    OidQuery{"constraint", "c.oid", kConstraint},
};

// Joins a select list to its source and collects the parameters in placeholder order: name as $1,
// schema as $2, then the narrowing value as $3 if there is one.
PgLookupStatement lookup(std::string_view select, const Source& source, const ObjectKey& key) {
  PgLookupStatement statement;
  statement.params = {key.name, key.schema};
  std::string narrowed;
  // The test on $3 and its value are added together, since PostgreSQL rejects a statement whose
  // parameter count differs from its placeholders. An argument list that is present but empty
  // still narrows: it is sent as "{}" and matches the overload without arguments. An absent list
  // leaves the overloads undecided.
  if (source.narrowing == Narrowing::ArgumentTypes && key.argument_types) {
    narrowed = source.narrowed;
    statement.params.emplace_back(pg_text_array_literal(*key.argument_types));
  } else if (source.narrowing == Narrowing::Table && key.table) {
    narrowed = source.narrowed;
    statement.params.emplace_back(*key.table);
  }
  // Where several objects may match, sorting by oid makes LIMIT 1 pick the same one each time,
  // namely the one with the lowest oid.
  std::string order = source.oid.empty() ? "" : fmt::format(" ORDER BY {}", source.oid);
  // For the oid of a trigger with its table known, this gives "SELECT t.oid FROM pg_trigger t ...
  // AND c.relname=$3 ORDER BY t.oid LIMIT 1"; without the table, the test on $3 is missing and the
  // ORDER BY stays.
  statement.sql =
      fmt::format("SELECT {} {}{}{} LIMIT 1", select, source.from_where, narrowed, order);
  return statement;
}

// The kind has to match exactly, case included. The pointer leads into the array passed in, and
// null means that the kind is unknown.
template <class Query, std::size_t N>
const Query* find_kind(const std::array<Query, N>& queries, std::string_view kind) {
  for (const auto& q : queries)
    if (q.kind == kind) return &q;
  return nullptr;
}

// One branch of the search: the objects of one source, named by `name`, in schema `schema`.
struct SearchBranch {
  std::string_view select;  // name, schema, type
  std::string_view from;
  std::string_view schema;
  std::string_view name;
  std::string_view filter;  // "" or a further test
};

// The branches are joined by UNION ALL, so each has to select name, schema and type in that order.
// The first one has to stay first, because its aliases name the columns that the outer query
// reads.
constexpr std::array kSearchBranches{
    SearchBranch{"table_name AS name, table_schema AS schema, CASE WHEN table_type = 'VIEW' "
                 "THEN 'VIEW' ELSE 'TABLE' END AS type",
                 "information_schema.tables", "table_schema", "table_name", ""},
    SearchBranch{"matviewname, schemaname, 'MATERIALIZED VIEW'", "pg_matviews", "schemaname",
                 "matviewname", ""},
    // Aggregates are functions too (psql's \df lists them); window functions, which only C
    // can define, are left out.
    SearchBranch{"p.proname, n.nspname, CASE p.prokind WHEN 'p' THEN 'PROCEDURE' ELSE "
                 "'FUNCTION' END",
                 "pg_proc p JOIN pg_namespace n ON p.pronamespace=n.oid", "n.nspname", "p.proname",
                 "p.prokind IN ('f','p','a')"},
    SearchBranch{"t.tgname, cn.nspname, 'TRIGGER'",
                 "pg_trigger t JOIN pg_class c ON t.tgrelid=c.oid JOIN pg_namespace cn ON "
                 "c.relnamespace=cn.oid",
                 "cn.nspname", "t.tgname", "NOT t.tgisinternal"},
    SearchBranch{"sequence_name, sequence_schema, 'SEQUENCE'", "information_schema.sequences",
                 "sequence_schema", "sequence_name", ""},
    SearchBranch{"t.typname, n.nspname, 'ENUM'",
                 "pg_type t JOIN pg_namespace n ON t.typnamespace=n.oid", "n.nspname", "t.typname",
                 "t.typtype='e'"},
    SearchBranch{"e.extname, n.nspname, 'EXTENSION'",
                 "pg_extension e JOIN pg_namespace n ON e.extnamespace=n.oid", "n.nspname",
                 "e.extname", ""},
    // An index belongs to the schema of its table.
    SearchBranch{"i.relname, ns.nspname, 'INDEX'",
                 "pg_index ix JOIN pg_class i ON i.oid=ix.indexrelid JOIN pg_class t ON "
                 "t.oid=ix.indrelid JOIN pg_namespace ns ON t.relnamespace=ns.oid",
                 "ns.nspname", "i.relname", ""},
    // Primary and foreign keys are found through their index and table instead.
    SearchBranch{"c.conname, ns.nspname, 'CONSTRAINT'",
                 "pg_constraint c JOIN pg_class cl ON c.conrelid=cl.oid JOIN pg_namespace ns ON "
                 "cl.relnamespace=ns.oid",
                 "ns.nspname", "c.conname", "c.contype IN ('c','u','x')"},
};

// Makes one query out of the branches, all sharing the same two parameters: $1 is the text to look
// for and $2 the schema.
std::string search_query() {
  std::string branches;
  for (const auto& b : kSearchBranches) {
    if (!branches.empty()) branches += " UNION ALL ";
    branches += fmt::format("SELECT {} FROM {} WHERE {}=$2 AND ", b.select, b.from, b.schema);
    // The filter sits between two other tests and brings its own AND. For triggers the condition
    // reads "cn.nspname=$2 AND NOT t.tgisinternal AND position(...)>0".
    if (!b.filter.empty()) branches += fmt::format("{} AND ", b.filter);
    // Finds $1 anywhere in the name, ignoring case. Unlike with LIKE, % and _ in the search text
    // stand for themselves, and an empty text matches each name.
    branches += fmt::format("position(lower($1) in lower({}))>0", b.name);
  }
  // The limit applies after sorting by type, so with more than 100 hits it is the types late in
  // the alphabet that are cut off.
  return fmt::format("SELECT name, schema, type FROM ({}) AS hits ORDER BY type, name LIMIT 100",
                     branches);
}

// The oid of the role named $1, against which the access lists are exploded.
#define MAROVENT_ROLE_OID "(SELECT oid FROM pg_roles WHERE rolname = $1)"
// Each query takes the role's name as $1 and returns one row per object with its privileges as an
// array. The second field is true where the query returns a schema column. In the table query,
// false sorts before true: SELECT on the table plus UPDATE on two columns gives SELECT, then
// "UPDATE (qty, note)". grantable is true as soon as one of the privileges can be passed on.
// aclexplode yields no rows for a null access list, so sequences, schemas and databases that still
// have their default privileges do not appear.
constexpr std::array kPrivilegeQueries{
    // Privileges on some columns only are held on their table, each keyword with the columns
    // it covers, as GRANT writes them: "UPDATE (qty, note)". They follow the table's own.
    PrivilegeQuery{
        "table", true,
        "SELECT schema, name, array_agg(privilege ORDER BY on_columns) AS privileges, "
        "bool_or(grantable) AS grantable FROM (SELECT table_schema AS schema, table_name AS "
        "name, privilege_type::text AS privilege, is_grantable = 'YES' AS grantable, false AS "
        "on_columns FROM information_schema.table_privileges WHERE grantee = $1 AND "
        "table_schema NOT IN ('pg_catalog','information_schema') UNION ALL SELECT n.nspname, "
        "c.relname, p.privilege_type || ' (' || string_agg(quote_ident(a.attname), ', ' ORDER "
        "BY a.attnum) || ')', bool_or(p.is_grantable), true FROM pg_class c JOIN pg_namespace n "
        "ON n.oid = c.relnamespace JOIN pg_attribute a ON a.attrelid = c.oid, LATERAL "
        "aclexplode(a.attacl) p WHERE a.attnum > 0 AND NOT a.attisdropped AND n.nspname NOT IN "
        "('pg_catalog','information_schema') AND p.grantee = " MAROVENT_ROLE_OID
        " GROUP BY n.nspname, c.relname, p.privilege_type) held GROUP BY schema, name ORDER BY "
        "schema, name"},
    PrivilegeQuery{
        "sequence", true,
        "SELECT n.nspname AS schema, c.relname AS name, array_agg(p.privilege_type::text) AS "
        "privileges, bool_or(p.is_grantable) AS grantable FROM pg_class c JOIN pg_namespace n "
        "ON n.oid = c.relnamespace, LATERAL aclexplode(c.relacl) p WHERE c.relkind = 'S' AND "
        "n.nspname NOT IN ('pg_catalog','information_schema') AND p.grantee = " MAROVENT_ROLE_OID
        " GROUP BY n.nspname, c.relname ORDER BY n.nspname, c.relname"},
    // One entry per routine, overloads apart, named with its argument types: "f(integer)". The
    // access list as the information schema reads it: the owner's default when none was set,
    // and whatever the owner's members hold is grantable.
    PrivilegeQuery{
        "routine", true,
        "SELECT n.nspname AS schema, p.proname || '(' || pg_catalog.oidvectortypes(p.proargtypes) "
        "|| ')' AS name, array_agg(a.privilege_type::text) AS privileges, bool_or(a.is_grantable "
        "OR pg_has_role(a.grantee, p.proowner, 'USAGE')) AS grantable FROM pg_proc p JOIN "
        "pg_namespace n ON n.oid = p.pronamespace, LATERAL aclexplode(COALESCE(p.proacl, "
        "acldefault('f', p.proowner))) a WHERE a.grantee = " MAROVENT_ROLE_OID
        " GROUP BY n.nspname, p.oid, p.proname, p.proargtypes ORDER BY n.nspname, p.proname, "
        "name"},
    PrivilegeQuery{
        "schema", false,
        "SELECT n.nspname AS name, array_agg(p.privilege_type::text) AS privileges, "
        "bool_or(p.is_grantable) AS grantable FROM pg_namespace n, LATERAL aclexplode(n.nspacl) "
        "p WHERE n.nspname NOT IN ('pg_catalog','information_schema') AND p.grantee "
        "= " MAROVENT_ROLE_OID " GROUP BY n.nspname ORDER BY n.nspname"},
    PrivilegeQuery{
        "database", false,
        "SELECT d.datname AS name, array_agg(a.privilege_type) AS privileges, "
        "bool_or(a.is_grantable) AS grantable FROM pg_database d, LATERAL aclexplode(d.datacl) "
        "a WHERE a.grantee = " MAROVENT_ROLE_OID
        " AND d.datistemplate = false GROUP BY d.datname ORDER BY d.datname"},
};
#undef MAROVENT_ROLE_OID

}  // namespace

// An unknown kind gives nullopt, which is different from a valid statement that later finds no
// row.
std::optional<DdlLookup> pg_object_ddl_lookup(std::string_view kind, const ObjectKey& key) {
  const DdlQuery* q = find_kind(kDdlQueries, kind);
  if (!q) return std::nullopt;
  return DdlLookup{q->row, lookup(q->select, q->source, key)};
}

std::optional<PgLookupStatement> pg_object_oid_lookup(std::string_view kind, const ObjectKey& key) {
  const OidQuery* q = find_kind(kOidQueries, kind);
  if (!q) return std::nullopt;
  return lookup(q->select, q->source, key);
}

// Passes an empty key for its text alone, so the result has $1 and $2 but no narrowing test, and
// the caller binds the values itself. An unknown kind gives an empty string.
std::string pg_object_oid_query(std::string_view kind) {
  auto statement = pg_object_oid_lookup(kind, {});
  return statement ? std::move(statement->sql) : std::string();
}

// Lists what depends on the object whose oid is $1. A view depends on its tables through its
// rewrite rule, so such a row is reported as class pg_class under the view's name. Classes without
// a branch of their own get an empty name; a column default that uses a sequence is one such case.
// Only normal and automatic dependencies are kept, which leaves out internal ones and extension
// membership.
std::string_view pg_dependency_query() {
  return "SELECT d.deptype::text AS deptype, CASE WHEN d.classid = 'pg_rewrite'::regclass THEN "
         "'pg_class' ELSE d.classid::regclass::text END AS class, CASE d.classid WHEN "
         "'pg_class'::regclass THEN (SELECT relname FROM pg_class WHERE oid=d.objid) WHEN "
         "'pg_proc'::regclass THEN (SELECT proname FROM pg_proc WHERE oid=d.objid) WHEN "
         "'pg_trigger'::regclass THEN (SELECT tgname FROM pg_trigger WHERE oid=d.objid) WHEN "
         "'pg_type'::regclass THEN (SELECT typname FROM pg_type WHERE oid=d.objid) WHEN "
         "'pg_constraint'::regclass THEN (SELECT conname FROM pg_constraint WHERE "
         "oid=d.objid) WHEN 'pg_rewrite'::regclass THEN (SELECT ev_class::regclass::text FROM "
         "pg_rewrite WHERE oid=d.objid) ELSE '' END AS name FROM pg_depend d WHERE d.refobjid "
         "= $1 AND d.deptype IN ('n', 'a') ORDER BY d.deptype, name";
}

// The relkind letters stand for tables, views, materialized views, sequences, indexes and
// composite types.
std::string pg_schema_contents_query() {
  return "SELECT c.relname, c.relkind::text FROM pg_class c JOIN pg_namespace n ON "
         "c.relnamespace=n.oid WHERE n.nspname=$1 AND c.relkind IN ('r','v','m','S','i','c') "
         "ORDER BY c.relkind, c.relname";
}

// The text is built on the first call and kept for the life of the program, so the returned view
// stays valid; a local string would leave it dangling.
std::string_view pg_search_query() {
  static const std::string query = search_query();
  return query;
}

// Roles with the reserved pg_ prefix are PostgreSQL's own and are left out. A role without an
// expiry reads as an empty string instead of null.
std::string_view pg_roles_query() {
  return "SELECT rolname, rolsuper, rolinherit, rolcreatedb, rolcreaterole, rolcanlogin, "
         "rolreplication, rolbypassrls, rolconnlimit::int8, COALESCE(rolvaliduntil::text, '') "
         "AS rolvaliduntil FROM pg_roles WHERE rolname !~ '^pg_' ORDER BY rolname";
}

std::string_view pg_memberships_query() {
  // Joined by oid, so that every name reads as the role's own name, quoting or not; a grantor
  // that no longer exists is shown by its oid.
  return "SELECT r.rolname AS role, m.rolname AS member, COALESCE(g.rolname::text, "
         "a.grantor::text) AS grantor, a.admin_option FROM pg_auth_members a JOIN pg_roles r ON "
         "r.oid = a.roleid JOIN pg_roles m ON m.oid = a.member LEFT JOIN pg_roles g ON g.oid = "
         "a.grantor ORDER BY role";
}

// The span points at a constant array with static lifetime, so callers may keep it.
std::span<const PrivilegeQuery> pg_privilege_queries() {
  return kPrivilegeQueries;
}

// The prefix test drops the built-in pg_default and pg_global.
std::string_view pg_tablespaces_query() {
  return "SELECT spcname FROM pg_tablespace WHERE spcname !~ '^pg_' ORDER BY spcname";
}

// Covers what the server could install, whether or not it is installed in this database.
std::string_view pg_available_extensions_query() {
  return "SELECT name, default_version::text AS version, comment FROM pg_available_extensions "
         "ORDER BY name";
}

// Writes a PostgreSQL array literal for a text[] parameter. Quoting each item keeps commas,
// braces, empty strings and the word NULL as plain data: the items integer and a"b become
// {"integer","a\"b"}, and no items give {}.
std::string pg_text_array_literal(const std::vector<std::string>& items) {
  std::string out = "{";
  for (const auto& item : items) {
    // The opening brace alone has size 1, so anything longer means an item came before.
    if (out.size() > 1) out += ',';
    out += '"';
    for (char c : item) {
      // Inside a quoted item only the quote and the backslash are special, and each needs a
      // backslash in front.
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "}";
}

}  // namespace marovent::db
