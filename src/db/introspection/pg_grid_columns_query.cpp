#include "db/introspection/pg_grid_columns_query.hpp"

namespace marovent::db {

std::string_view pg_grid_columns_query() {
  // Keys come from pg_constraint by the table's own oid: information_schema pairs every column
  // of a composite key with every referenced column, which would list a column once per pair.
  return R"(SELECT c.column_name,
  CASE WHEN c.data_type = 'USER-DEFINED' THEN c.udt_name ELSE c.data_type END AS data_type,
  c.is_nullable,
  EXISTS (SELECT 1 FROM pg_catalog.pg_constraint con
          WHERE con.conrelid = cc.oid AND con.contype = 'p' AND ca.attnum = ANY (con.conkey))
    AS is_pk,
  fk.foreign_table_name IS NOT NULL AS is_fk,
  fk.foreign_table_name, fk.foreign_column_name, c.column_default,
  ca.attgenerated::text AS attgenerated, ca.attidentity::text AS attidentity
FROM information_schema.columns c
JOIN pg_catalog.pg_namespace cn ON cn.nspname = c.table_schema
JOIN pg_catalog.pg_class cc ON cc.relnamespace = cn.oid AND cc.relname = c.table_name
JOIN pg_catalog.pg_attribute ca
  ON ca.attrelid = cc.oid AND ca.attname = c.column_name AND ca.attnum > 0
     AND NOT ca.attisdropped
LEFT JOIN LATERAL (
  SELECT fc.relname::text AS foreign_table_name, fa.attname::text AS foreign_column_name
  FROM pg_catalog.pg_constraint con
  CROSS JOIN LATERAL unnest(con.conkey, con.confkey) AS k(attnum, fattnum)
  JOIN pg_catalog.pg_class fc ON fc.oid = con.confrelid
  JOIN pg_catalog.pg_attribute fa ON fa.attrelid = con.confrelid AND fa.attnum = k.fattnum
  WHERE con.conrelid = cc.oid AND con.contype = 'f' AND k.attnum = ca.attnum
  ORDER BY con.conname
  LIMIT 1
) fk ON true
WHERE c.table_schema = $1 AND c.table_name = $2
ORDER BY c.ordinal_position)";
}

}  // namespace marovent::db
