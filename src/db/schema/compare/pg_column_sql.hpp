#pragma once

#include <string>

#include "db/schema/compare/snapshot.hpp"

namespace marovent::db::schema_diff {

// A PostgreSQL column after its name, as CREATE TABLE and ADD COLUMN take it: type, collation,
// then the generated expression or the identity, NOT NULL and the default.
std::string pg_column_sql(const SnapshotColumn& column);

}  // namespace marovent::db::schema_diff
