#include "db/introspection/pg_grid_columns_query.hpp"

#include <string>

#include "db/introspection/pg_columns_query.hpp"

namespace marovent::db {

std::string_view pg_grid_columns_query() {
  // The column query of the schema browser, which already pairs composite keys by position,
  // with the two generation markers of each attribute.
  static const std::string query =
      "SELECT q.column_name, q.data_type, q.is_nullable, q.constraint_type IS NOT NULL AS is_pk, "
      "q.foreign_table_name IS NOT NULL AS is_fk, q.foreign_table_name, q.foreign_column_name, "
      "q.column_default, a.attgenerated::text AS attgenerated, a.attidentity::text AS attidentity "
      "FROM (" +
      std::string(pg_columns_query()) +
      ") q JOIN pg_catalog.pg_attribute a "
      "ON a.attrelid = (quote_ident($1) || '.' || quote_ident($2))::regclass "
      "AND a.attname = q.column_name AND a.attnum > 0 AND NOT a.attisdropped "
      "ORDER BY q.ordinal_position";
  return query;
}

}  // namespace marovent::db
