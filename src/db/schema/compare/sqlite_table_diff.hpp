#pragma once

#include "db/schema/compare/diff.hpp"

namespace marovent::db::schema_diff {

// A SQLite table present on both sides that differs where ALTER TABLE cannot reach (a column's
// type, nullability, default, collation, CHECK, key or generated expression, the column order,
// the table's constraints, STRICT, WITHOUT ROWID, a column ADD or DROP COLUMN cannot take):
// every difference is an item without statement that names the rebuild, and one destructive
// item rebuilds the table from the source's stored statement, its rows kept by column name,
// the source's indexes and the target's triggers made again. False, with nothing appended,
// when ALTER TABLE can make every difference; the common walk then does.
bool sqlite_rebuild_table(DiffItems& out, const SnapshotTable& source, const SnapshotTable& target);

}  // namespace marovent::db::schema_diff
