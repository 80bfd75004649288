/*
 * Derives a relationship's cardinality label from key and nullability flags, with the junction
 * flag overriding the others.
 */
#include "db/schema_graph/sqlite_graph.hpp"

namespace marovent::db {

const char* infer_cardinality(bool is_pk, bool is_unique, bool is_nullable, bool is_junction) {
  if (is_junction) return "N:M";
  if (is_pk || is_unique) return is_nullable ? "0..1:0..1" : "1:1";
  return is_nullable ? "0..N" : "1:N";
}

// Every primary key column must also be a foreign key; without a primary key the answer is false.
bool is_junction(const TableNode& node) {
  bool has_pk = false;
  for (const auto& column : node.columns) {
    if (!column.is_pk) continue;
    if (!column.is_fk) return false;
    has_pk = true;
  }
  return has_pk;
}

}  // namespace marovent::db
