/*
 * Supplies two fixed SQL statements about one PostgreSQL table and leaves running them to the
 * caller. The first describes the columns through information_schema and takes the key facts from
 * pg_catalog; the second lists the outgoing foreign keys and also serves the rebuild reads in
 * pg_rebuild_facts.cpp.
 */
#include "db/schema/inspection/pg_columns_query.hpp"

namespace marovent::db {

// unnest walks conkey and confkey in step: {2,3} and {1,4} give (2,1) and (3,4), so column 2 pairs
// with column 1 alone. The lateral joins are LEFT JOINs ON true, so a column without keys stays in
// the result with NULLs.
std::string_view pg_columns_query() {
  // The keys are matched in pg_constraint by the table's own oid: information_schema joins
  // constraints by name, which is unique only per table, and pairs every column of a composite
  // key with every referenced column.
  return R"(SELECT c.column_name,
  CASE WHEN c.data_type = 'USER-DEFINED' THEN c.udt_name ELSE c.data_type END AS data_type,
  c.is_nullable, c.character_maximum_length, c.numeric_precision, c.numeric_scale,
  c.column_default, c.ordinal_position, pk.constraint_type,
  fk.foreign_table_schema, fk.foreign_table_name, fk.foreign_column_name
FROM information_schema.columns c
JOIN pg_catalog.pg_namespace cn ON cn.nspname = c.table_schema
JOIN pg_catalog.pg_class cc ON cc.relnamespace = cn.oid AND cc.relname = c.table_name
JOIN pg_catalog.pg_attribute ca ON ca.attrelid = cc.oid AND ca.attname = c.column_name
LEFT JOIN LATERAL (
  SELECT 'PRIMARY KEY'::text AS constraint_type FROM pg_catalog.pg_constraint con
  WHERE con.conrelid = cc.oid AND con.contype = 'p' AND ca.attnum = ANY (con.conkey)
) pk ON true
LEFT JOIN LATERAL (
  SELECT fn.nspname::text AS foreign_table_schema, fc.relname::text AS foreign_table_name,
    fa.attname::text AS foreign_column_name
  FROM pg_catalog.pg_constraint con
  CROSS JOIN LATERAL unnest(con.conkey, con.confkey) AS k(attnum, fattnum)
  JOIN pg_catalog.pg_class fc ON fc.oid = con.confrelid
  JOIN pg_catalog.pg_namespace fn ON fn.oid = fc.relnamespace
  JOIN pg_catalog.pg_attribute fa ON fa.attrelid = con.confrelid AND fa.attnum = k.fattnum
  WHERE con.conrelid = cc.oid AND con.contype = 'f' AND k.attnum = ca.attnum
  ORDER BY con.conname
  LIMIT 1
) fk ON true
WHERE c.table_schema = $1 AND c.table_name = $2
ORDER BY c.ordinal_position)";
}

std::string_view pg_table_fk_out_query() {
  // The view covers a whole string literal, so its data() ends in a NUL and pg_rebuild_facts can
  // pass it on as a C string.
  return "SELECT c.conname, pg_get_constraintdef(c.oid) AS definition FROM pg_constraint c "
         "JOIN pg_class cl ON c.conrelid = cl.oid JOIN pg_namespace n ON cl.relnamespace = n.oid "
         "WHERE n.nspname = $1 AND cl.relname = $2 AND c.contype = 'f'";
}

}  // namespace marovent::db
