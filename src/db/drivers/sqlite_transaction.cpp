/*
 * Keeps a SQLite transaction open until commit succeeds, and otherwise rolls it back on
 * destruction.
 */
#include "db/drivers/sqlite_transaction.hpp"

#include <utility>

namespace marovent::db {

Result<SqliteTransaction> SqliteTransaction::begin(SqliteConnection& db, Kind kind) {
  auto begun = db.execute(kind == Kind::Immediate ? "BEGIN IMMEDIATE" : "BEGIN");
  if (!begun) return fail(std::move(begun.error()));
  return SqliteTransaction(db);
}

SqliteTransaction::SqliteTransaction(SqliteTransaction&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)) {}

SqliteTransaction::~SqliteTransaction() {
  if (db_) (void)db_->execute("ROLLBACK");
}

Result<void> SqliteTransaction::commit() {
  if (!db_) return {};
  auto committed = db_->execute("COMMIT");
  // A failed COMMIT keeps db_, so the caller may retry or let the destructor roll back.
  if (committed) db_ = nullptr;
  return committed;
}

}  // namespace marovent::db
