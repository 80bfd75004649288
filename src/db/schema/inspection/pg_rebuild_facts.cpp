/*
 * Reads from the PostgreSQL catalog what a table rebuild has to restore, and tests for the
 * features that stand in its way. For the facts, each list comes from its own statement:
 * table_rows runs it, a lambda names the record's fields, and read_row fills them by position
 * through the read_value overload for each field's type. The order of a SELECT list and of the
 * fields in its lambda must therefore change together. The obstacles come from a single statement
 * put together from kProbes, whose entries also supply the reasons. The first error ends either
 * call, and no partial result is returned.
 */
#include "db/schema/inspection/pg_rebuild_facts.hpp"

#include <array>

#include "db/schema/inspection/pg_columns_query.hpp"
#include "drivers/pg/query.hpp"

namespace marovent::db {
namespace {

// Keys of other tables that reference this one; a key of the table on itself is among its own.
constexpr const char* kFksIn =
    "SELECT c.conname, cn.nspname AS own_schema, cl.relname AS own_table, "
    "pg_get_constraintdef(c.oid) AS definition FROM pg_constraint c JOIN pg_class cl ON "
    "c.conrelid = cl.oid JOIN pg_namespace cn ON cl.relnamespace = cn.oid JOIN pg_class r ON "
    "c.confrelid = r.oid JOIN pg_namespace rn ON r.relnamespace = rn.oid WHERE rn.nspname = $1 "
    "AND r.relname = $2 AND c.contype = 'f' AND c.conrelid <> c.confrelid ORDER BY c.conname";

// One row per grantee, grantor and grant option, from the table's own privilege list (PUBLIC as
// NULL), in the list's order: a grant option comes before the grants made with it.
constexpr const char* kGrants =
    "SELECT CASE WHEN a.grantee = 0 THEN NULL ELSE pg_get_userbyid(a.grantee)::text END, "
    "array_agg(a.privilege_type ORDER BY a.privilege_type), a.is_grantable, "
    "pg_get_userbyid(a.grantor)::text FROM pg_class c JOIN pg_namespace n ON n.oid = "
    "c.relnamespace CROSS JOIN LATERAL aclexplode(c.relacl) WITH ORDINALITY a WHERE n.nspname = "
    "$1 AND c.relname = $2 GROUP BY a.grantee, a.grantor, a.is_grantable ORDER BY "
    "min(a.ordinality), a.is_grantable";

// Column privileges are stored in attacl, apart from the table's relacl. A column with a NULL
// attacl yields no rows from aclexplode, so the CROSS JOIN drops it. The column name comes first,
// then the same four values as in kGrants.
constexpr const char* kColumnGrants =
    "SELECT att.attname::text, CASE WHEN a.grantee = 0 THEN NULL ELSE "
    "pg_get_userbyid(a.grantee)::text END, array_agg(a.privilege_type ORDER BY "
    "a.privilege_type), a.is_grantable, pg_get_userbyid(a.grantor)::text FROM pg_attribute att "
    "JOIN pg_class c ON c.oid = att.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace CROSS "
    "JOIN LATERAL aclexplode(att.attacl) WITH ORDINALITY a WHERE n.nspname = $1 AND c.relname = "
    "$2 AND att.attnum > 0 AND NOT att.attisdropped GROUP BY att.attnum, att.attname, a.grantee, "
    "a.grantor, a.is_grantable ORDER BY att.attnum, min(a.ordinality), a.is_grantable";

// In pg_depend, refobjsubid holds the number of the owning column, which ties a sequence to it.
// The classid test is needed because an oid is unique only within its own catalog. The kind of
// dependency is not tested, so the sequence of an identity column matches as well as that of a
// serial one.
constexpr const char* kOwnedSequences =
    "SELECT sn.nspname AS seq_schema, s.relname AS seq_name, a.attname AS column FROM pg_depend "
    "d JOIN pg_class s ON d.objid = s.oid JOIN pg_namespace sn ON s.relnamespace = sn.oid JOIN "
    "pg_class t ON d.refobjid = t.oid JOIN pg_namespace tn ON t.relnamespace = tn.oid JOIN "
    "pg_attribute a ON a.attrelid = t.oid AND a.attnum = d.refobjsubid WHERE tn.nspname = $1 AND "
    "t.relname = $2 AND d.classid = 'pg_class'::regclass AND s.relkind = 'S'";

// The table's own indexes only: the schema's others never leave the server.
constexpr const char* kIndexes =
    "SELECT i.relname AS index_name, pg_get_indexdef(ix.indexrelid) AS definition FROM pg_index "
    "ix JOIN pg_class i ON i.oid = ix.indexrelid JOIN pg_class t ON t.oid = ix.indrelid JOIN "
    "pg_namespace ns ON t.relnamespace = ns.oid WHERE ns.nspname = $1 AND t.relname = $2 ORDER "
    "BY i.relname";

// Primary key, unique, check and exclusion constraints; foreign keys are left to the two
// foreign-key queries. The index behind a primary key, unique or exclusion constraint is listed by
// kIndexes too, so one name can appear in both lists.
constexpr const char* kConstraints =
    "SELECT c.conname AS name, pg_get_constraintdef(c.oid) AS definition FROM pg_constraint c "
    "JOIN pg_class cl ON c.conrelid = cl.oid JOIN pg_namespace ns ON cl.relnamespace = ns.oid "
    "WHERE ns.nspname = $1 AND cl.relname = $2 AND c.contype IN ('p','u','c','x') ORDER BY "
    "c.conname";

// Types as the catalog writes them, with a collation other than the type's own; the storage when
// not the type's own, a statistics target, attribute options and a compression method when set.
constexpr const char* kColumns =
    "SELECT a.attname::text, format_type(a.atttypid, a.atttypmod) || CASE WHEN a.attcollation "
    "<> 0 AND a.attcollation <> t.typcollation THEN ' COLLATE ' || quote_ident(con.nspname) || "
    "'.' || quote_ident(co.collname) ELSE '' END, quote_literal(col_description(c.oid, "
    "a.attnum)), CASE WHEN a.attstorage <> t.typstorage THEN CASE a.attstorage WHEN 'p' THEN "
    "'PLAIN' WHEN 'e' THEN 'EXTERNAL' WHEN 'm' THEN 'MAIN' WHEN 'x' THEN 'EXTENDED' END END, "
    "CASE WHEN a.attstattarget >= 0 THEN a.attstattarget::text END, coalesce(a.attoptions, "
    "'{}')::text[], CASE a.attcompression WHEN 'p' THEN 'pglz' WHEN 'l' THEN 'lz4' END FROM "
    "pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = "
    "c.relnamespace JOIN pg_type t ON t.oid = a.atttypid LEFT JOIN pg_collation co ON co.oid = "
    "a.attcollation LEFT JOIN pg_namespace con ON con.oid = co.collnamespace WHERE n.nspname = "
    "$1 AND c.relname = $2 AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum";

// The relacl test tells a table with default privileges (NULL) from one whose list is set but
// empty, as kGrants returns no rows for either. A reltablespace of 0, the database's default,
// matches no tablespace and gives NULL. The LEFT JOIN on tc keeps a table that has no TOAST table.
constexpr const char* kTable =
    "SELECT pg_get_userbyid(c.relowner)::text, c.relacl IS NOT NULL, "
    "quote_literal(obj_description(c.oid, 'pg_class')), c.relrowsecurity, "
    "c.relforcerowsecurity, coalesce(c.reloptions, '{}')::text[], coalesce(tc.reloptions, "
    "'{}')::text[], ts.spcname::text, c.relpersistence = 'u' FROM pg_class c JOIN pg_namespace n "
    "ON n.oid = "
    "c.relnamespace LEFT JOIN pg_class tc ON tc.oid = c.reltoastrelid LEFT JOIN pg_tablespace ts "
    "ON ts.oid = c.reltablespace WHERE n.nspname = $1 AND c.relname = $2";

// Reads a whole result into records, one per row, through `read(result, row, record)`.
template <class T, class Read>
Result<std::vector<T>> rows_of(PGconn* conn, const char* sql, const std::vector<PgParam>& params,
                               Read&& read) {
  auto result = pg_exec(conn, sql, params);
  if (!result) return fail(std::move(result.error()));
  std::vector<T> out;
  for (int row = 0; row < result->rows(); ++row) {
    // A new record for each row, so nothing carries over from the row before.
    T record;
    // One unreadable cell fails the whole read, so a caller never takes a shortened list for the
    // full one.
    if (auto ok = read(*result, row, record); !ok) return fail(std::move(ok.error()));
    out.push_back(std::move(record));
  }
  return out;
}

// NULL becomes the empty text here; a field that must tell the two apart has to be a
// std::optional, which selects the next overload.
Result<void> read_value(const PgResult& r, int row, int col, std::string& out) {
  auto value = r.text(row, col);
  if (!value) return fail(std::move(value.error()));
  out = value->value_or("");
  return {};
}
// Keeps NULL as nullopt, as read_table_row needs for a table in the default tablespace.
Result<void> read_value(const PgResult& r, int row, int col, std::optional<std::string>& out) {
  auto value = r.text(row, col);
  if (!value) return fail(std::move(value.error()));
  out = std::move(*value);
  return {};
}
// NULL reads as false.
Result<void> read_value(const PgResult& r, int row, int col, bool& out) {
  auto value = r.boolean(row, col);
  if (!value) return fail(std::move(value.error()));
  out = value->value_or(false);
  return {};
}
// A NULL array and an empty one both give an empty list.
Result<void> read_value(const PgResult& r, int row, int col, std::vector<std::string>& out) {
  auto value = r.text_array(row, col);
  if (!value) return fail(std::move(value.error()));
  out = value->value_or(std::vector<std::string>());
  return {};
}

// Fills each field from the column at its position, stopping at the first that cannot be read.
template <class... Fields>
Result<void> read_row(const PgResult& r, int row, Fields&... fields) {
  Result<void> ok;
  // The comma fold runs left to right, so the first field gets column 0, the second column 1, and
  // so on. Once ok holds an error, the conditional passes it along without another read: if column
  // 1 of three fails, column 2 is not touched and the error of column 1 is returned.
  int col = 0;
  ((ok = ok ? read_value(r, row, col++, fields) : ok), ...);
  return ok;
}

// The rows of `sql` for schema.table, each read into a T by `fill(result, row, record)`.
template <class T, class Fill>
Result<std::vector<T>> table_rows(PGconn* conn, const char* sql, const std::string& schema,
                                  const std::string& table, Fill&& fill) {
  // The braces bind the schema as $1 and the table as $2, so a statement passed here must use just
  // these two. T appears only in the return type, so callers have to name it.
  return rows_of<T>(conn, sql, {schema, table}, fill);
}

Result<void> read_table_row(PGconn* conn, object_crud::RebuildInput& input) {
  auto result = pg_exec(conn, kTable, {input.schema, input.table});
  if (!result) return fail(std::move(result.error()));
  // A table that is not found counts as success and leaves these fields of input as they were.
  if (result->rows() == 0) return {};
  // Being a std::optional, this local selects the overload that keeps NULL apart from an empty
  // name.
  std::optional<std::string> tablespace;
  auto ok =
      read_row(*result, 0, input.owner, input.has_acl, input.comment_literal, input.rls_enabled,
               input.rls_forced, input.options, input.toast_options, tablespace, input.unlogged);
  // Assigned even when the read failed, which does no harm since the caller then drops input.
  input.tablespace = std::move(tablespace);
  return ok;
}

}  // namespace

// Runs its reads in the order in which pg_rebuild_queries lists them; an error returns at once and
// discards what input had gathered.
Result<object_crud::RebuildInput> pg_rebuild_facts(PGconn* conn, const std::string& schema,
                                                   const std::string& table) {
  object_crud::RebuildInput input;
  input.schema = schema;
  input.table = table;
  auto fks_out = table_rows<object_crud::RebuildFk>(
      conn, pg_table_fk_out_query().data(), schema, table,
      [](const PgResult& r, int row, object_crud::RebuildFk& fk) {
        return read_row(r, row, fk.name, fk.definition);
      });
  if (!fks_out) return fail(std::move(fks_out.error()));
  input.fks_out = std::move(*fks_out);
  auto fks_in = table_rows<object_crud::RebuildFkIn>(
      conn, kFksIn, schema, table, [](const PgResult& r, int row, object_crud::RebuildFkIn& fk) {
        return read_row(r, row, fk.name, fk.own_schema, fk.own_table, fk.definition);
      });
  if (!fks_in) return fail(std::move(fks_in.error()));
  input.fks_in = std::move(*fks_in);
  auto grants = table_rows<object_crud::RebuildGrant>(
      conn, kGrants, schema, table, [](const PgResult& r, int row, object_crud::RebuildGrant& g) {
        return read_row(r, row, g.grantee, g.privileges, g.grantable, g.grantor);
      });
  if (!grants) return fail(std::move(grants.error()));
  input.grants = std::move(*grants);
  auto column_grants = table_rows<object_crud::RebuildGrant>(
      conn, kColumnGrants, schema, table,
      [](const PgResult& r, int row, object_crud::RebuildGrant& g) {
        // The optional must hold a string before read_row can write through *g.column. A set
        // column also marks the record as a column grant, as the table's own grants leave it
        // untouched.
        g.column.emplace();
        return read_row(r, row, *g.column, g.grantee, g.privileges, g.grantable, g.grantor);
      });
  if (!column_grants) return fail(std::move(column_grants.error()));
  // Column grants go behind the table's grants in the same list, so both keep the order their
  // queries gave them.
  input.grants.insert(input.grants.end(), column_grants->begin(), column_grants->end());
  auto sequences = table_rows<object_crud::RebuildOwnedSequence>(
      conn, kOwnedSequences, schema, table,
      [](const PgResult& r, int row, object_crud::RebuildOwnedSequence& s) {
        return read_row(r, row, s.seq_schema, s.seq_name, s.column);
      });
  if (!sequences) return fail(std::move(sequences.error()));
  input.owned_sequences = std::move(*sequences);
  auto indexes = table_rows<object_crud::RebuildIndex>(
      conn, kIndexes, schema, table, [](const PgResult& r, int row, object_crud::RebuildIndex& i) {
        return read_row(r, row, i.name, i.definition);
      });
  if (!indexes) return fail(std::move(indexes.error()));
  input.indexes = std::move(*indexes);
  auto constraints = table_rows<object_crud::RebuildConstraint>(
      conn, kConstraints, schema, table,
      [](const PgResult& r, int row, object_crud::RebuildConstraint& c) {
        return read_row(r, row, c.name, c.definition);
      });
  if (!constraints) return fail(std::move(constraints.error()));
  input.constraints = std::move(*constraints);
  auto columns = table_rows<object_crud::RebuildColumn>(
      conn, kColumns, schema, table, [](const PgResult& r, int row, object_crud::RebuildColumn& c) {
        return read_row(r, row, c.name, c.type, c.comment_literal, c.storage, c.statistics,
                        c.options, c.compression);
      });
  if (!columns) return fail(std::move(columns.error()));
  input.columns = std::move(*columns);
  if (auto ok = read_table_row(conn, input); !ok) return fail(std::move(ok.error()));
  return input;
}

namespace {

// `test` is one boolean item of a SELECT list, using $1 and $2, and `reason` is the text reported
// when it is true.
struct Probe {
  const char* test;
  const char* reason;
};

// An entry's position is also its result column and its place in the reported reasons. The array
// size must match the number of entries: with too few, the rest would hold null pointers, which
// probe_query would turn into strings. The trigger test skips internal triggers, since PostgreSQL
// creates those itself for foreign keys and they would otherwise block a table that merely has
// such keys.
constexpr std::array<Probe, 6> kProbes = {{
    {"EXISTS(SELECT 1 FROM pg_trigger t JOIN pg_class c ON t.tgrelid = c.oid JOIN pg_namespace "
     "n ON c.relnamespace = n.oid WHERE n.nspname = $1 AND c.relname = $2 AND NOT "
     "t.tgisinternal) AS has_triggers",
     "table has triggers"},
    {"EXISTS(SELECT 1 FROM pg_policy p JOIN pg_class c ON p.polrelid = c.oid JOIN pg_namespace "
     "n ON c.relnamespace = n.oid WHERE n.nspname = $1 AND c.relname = $2) AS has_policies",
     "table has RLS policies"},
    {"EXISTS(SELECT 1 FROM pg_inherits i JOIN pg_class c ON i.inhrelid = c.oid JOIN "
     "pg_namespace n ON c.relnamespace = n.oid WHERE n.nspname = $1 AND c.relname = $2) AS "
     "is_inherits",
     "table participates in inheritance"},
    {"EXISTS(SELECT 1 FROM pg_partitioned_table pt JOIN pg_class c ON pt.partrelid = c.oid JOIN "
     "pg_namespace n ON c.relnamespace = n.oid WHERE n.nspname = $1 AND c.relname = $2) AS "
     "is_partitioned",
     "table is partitioned"},
    {"EXISTS(SELECT 1 FROM pg_attribute a JOIN pg_class c ON a.attrelid = c.oid JOIN "
     "pg_namespace n ON c.relnamespace = n.oid WHERE n.nspname = $1 AND c.relname = $2 AND "
     "a.attnum > 0 AND NOT a.attisdropped AND (a.attgenerated <> '' OR a.attidentity <> '')) "
     "AS has_generated",
     "table has generated/identity columns"},
    // A view on the table would make its DROP fail.
    {"EXISTS(SELECT 1 FROM pg_depend d JOIN pg_rewrite w ON w.oid = d.objid JOIN pg_class c ON "
     "c.oid = d.refobjid JOIN pg_namespace n ON c.relnamespace = n.oid WHERE d.classid = "
     "'pg_rewrite'::regclass AND d.refclassid = 'pg_class'::regclass AND n.nspname = $1 AND "
     "c.relname = $2 AND w.ev_class <> c.oid) AS has_dependent_views",
     "table has dependent views"},
}};

// Joins the tests into one SELECT without a FROM, so a single round trip answers them all in one
// row, even for a table that does not exist, where each EXISTS is false.
std::string probe_query() {
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < kProbes.size(); ++i)
    sql += (i ? ", " : "") + std::string(kProbes[i].test);
  return sql;
}

}  // namespace

Result<std::vector<std::string>> pg_rebuild_obstacles(PGconn* conn, const std::string& schema,
                                                      const std::string& table) {
  // Built on the first call and reused, as kProbes is constant.
  static const std::string sql = probe_query();
  auto result = pg_exec(conn, sql, {schema, table});
  if (!result) return fail(std::move(result.error()));
  // Guards the reads of row 0 below.
  if (result->rows() != 1) return fail("the readiness probes returned no row");
  std::vector<std::string> reasons;
  for (std::size_t i = 0; i < kProbes.size(); ++i) {
    // Column i answers kProbes[i], because probe_query adds the tests in array order.
    auto value = result->boolean(0, static_cast<int>(i));
    if (!value) return fail(std::move(value.error()));
    if (value->value_or(false)) reasons.emplace_back(kProbes[i].reason);
  }
  return reasons;
}

// This list is kept by hand: a statement added to pg_rebuild_facts, or moved within it, needs the
// same change here.
std::vector<std::string> pg_rebuild_queries() {
  return {probe_query(), std::string(pg_table_fk_out_query()),
          kFksIn,        kGrants,
          kColumnGrants, kOwnedSequences,
          kIndexes,      kConstraints,
          kColumns,      kTable};
}

}  // namespace marovent::db
