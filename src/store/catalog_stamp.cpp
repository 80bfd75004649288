/*
 * Pairs the connection's own change counter with SQLite's data_version, which by itself does not
 * move for commits made on the same connection.
 */
#include "store/catalog_stamp.hpp"

namespace marovent::catalog {

Result<CatalogStamp> catalog_stamp(db::SqliteConnection& db) {
  auto statement = db.prepare("PRAGMA data_version");
  if (!statement) return fail(std::move(statement.error()));
  auto row = statement->step();
  if (!row) return fail(std::move(row.error()));
  if (!*row) return fail("PRAGMA data_version returned no row");
  return CatalogStamp{db.total_changes(), statement->column_int64(0)};
}

}  // namespace marovent::catalog
