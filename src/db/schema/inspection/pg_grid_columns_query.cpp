#include "db/schema/inspection/pg_grid_columns_query.hpp"

namespace marovent::db {

std::string_view pg_grid_columns_query() {
  // Straight from pg_catalog, with the information schema's own rules for what it shows (the
  // relation kinds, materialized views too, which it leaves out; the other sessions' temporary
  // schemas, the privilege test) and for a type's
  // name, nullability and default: its views take milliseconds to plan, and the grid asks on
  // every page. The relation and its foreign keys are looked up once rather than per column. No
  // ORDER BY and no choice among foreign keys: a sort costs the server more than the rest of
  // the statement, and the reader does both on a handful of rows.
  return R"(WITH rel AS MATERIALIZED (
  SELECT c.oid, c.relkind, c.relowner, c.relhassubclass FROM pg_catalog.pg_class c
  JOIN pg_catalog.pg_namespace nc ON nc.oid = c.relnamespace
  WHERE nc.nspname = $1 AND c.relname = $2 AND c.relkind IN ('r', 'v', 'm', 'f', 'p')
    AND NOT pg_catalog.pg_is_other_temp_schema(nc.oid)
), foreign_keys AS MATERIALIZED (
  SELECT k.attnum, con.conname, fc.relname::text AS foreign_table_name,
    fa.attname::text AS foreign_column_name
  FROM rel
  JOIN pg_catalog.pg_constraint con ON con.conrelid = rel.oid AND con.contype = 'f'
  CROSS JOIN LATERAL unnest(con.conkey, con.confkey) AS k(attnum, fattnum)
  JOIN pg_catalog.pg_class fc ON fc.oid = con.confrelid
  JOIN pg_catalog.pg_attribute fa ON fa.attrelid = con.confrelid AND fa.attnum = k.fattnum
)
SELECT a.attnum, a.attname::text AS column_name,
  CASE WHEN t.typtype = 'd' THEN
    CASE WHEN bt.typelem <> 0 AND bt.typlen = -1 THEN 'ARRAY'
      WHEN nbt.nspname = 'pg_catalog' THEN pg_catalog.format_type(t.typbasetype, NULL)
      ELSE bt.typname::text END
  ELSE
    CASE WHEN t.typelem <> 0 AND t.typlen = -1 THEN 'ARRAY'
      WHEN nt.nspname = 'pg_catalog' THEN pg_catalog.format_type(a.atttypid, NULL)
      ELSE t.typname::text END
  END AS data_type,
  a.attnotnull OR (t.typtype = 'd' AND t.typnotnull) AS not_null,
  COALESCE(a.attnum = ANY (pk.conkey), false) AS is_pk,
  CASE WHEN a.attgenerated = '' THEN pg_catalog.pg_get_expr(ad.adbin, ad.adrelid) END
    AS column_default,
  a.attgenerated::text AS attgenerated, a.attidentity::text AS attidentity,
  rel.relkind IN ('v', 'm') AS is_view,
  fk.conname::text AS foreign_key, fk.foreign_table_name, fk.foreign_column_name,
  rel.relkind = 'p' OR rel.relhassubclass AS has_children
FROM rel
JOIN pg_catalog.pg_attribute a ON a.attrelid = rel.oid AND a.attnum > 0 AND NOT a.attisdropped
JOIN pg_catalog.pg_type t ON t.oid = a.atttypid
JOIN pg_catalog.pg_namespace nt ON nt.oid = t.typnamespace
LEFT JOIN (pg_catalog.pg_type bt JOIN pg_catalog.pg_namespace nbt ON nbt.oid = bt.typnamespace)
  ON t.typtype = 'd' AND t.typbasetype = bt.oid
LEFT JOIN pg_catalog.pg_attrdef ad ON ad.adrelid = a.attrelid AND ad.adnum = a.attnum
LEFT JOIN pg_catalog.pg_constraint pk ON pk.conrelid = rel.oid AND pk.contype = 'p'
LEFT JOIN foreign_keys fk ON fk.attnum = a.attnum
WHERE pg_catalog.pg_has_role(rel.relowner, 'USAGE')
  OR pg_catalog.has_column_privilege(rel.oid, a.attnum, 'SELECT, INSERT, UPDATE, REFERENCES'))";
}

std::string_view pg_view_test_query() {
  // information_schema.tables' privilege test, with its table_type 'VIEW'; a materialized view
  // is read-only as well.
  return R"(SELECT EXISTS (
  SELECT 1 FROM pg_catalog.pg_class c
  JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
  WHERE n.nspname = $1 AND c.relname = $2 AND c.relkind IN ('v', 'm')
    AND NOT pg_catalog.pg_is_other_temp_schema(n.oid)
    AND (pg_catalog.pg_has_role(c.relowner, 'USAGE')
      OR pg_catalog.has_table_privilege(c.oid,
           'SELECT, INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER')
      OR pg_catalog.has_any_column_privilege(c.oid, 'SELECT, INSERT, UPDATE, REFERENCES'))))";
}

}  // namespace marovent::db
