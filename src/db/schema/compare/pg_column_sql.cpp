/*
 * Builds what follows a PostgreSQL column's name in its definition, clause by clause.
 */
#include "db/schema/compare/pg_column_sql.hpp"

namespace marovent::db::schema_diff {

std::string pg_column_sql(const SnapshotColumn& c) {
  std::string out = c.data_type;
  if (!c.collation.empty()) out += " COLLATE " + c.collation;
  // The expression is tested first; PostgreSQL does not allow a column both generated and
  // identity.
  if (!c.generated_expression.empty())
    out += " GENERATED ALWAYS AS (" + c.generated_expression + ") STORED";
  else if (!c.identity.empty())
    out += " GENERATED " + c.identity + " AS IDENTITY";
  if (!c.nullable) out += " NOT NULL";
  if (c.default_value) out += " DEFAULT " + *c.default_value;
  return out;
}

}  // namespace marovent::db::schema_diff
