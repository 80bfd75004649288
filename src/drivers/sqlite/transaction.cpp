/*
 * Opens a transaction or savepoint and sees that it ends: commit() keeps the work, and otherwise
 * the destructor undoes it. A non-null db_ means an ending is still owed, so the connection must
 * neither move nor close before then.
 */
#include "drivers/sqlite/transaction.hpp"

#include <utility>

namespace marovent::db {

namespace {
// One name serves nested scopes, as SQLite resolves it to the innermost savepoint.
constexpr const char* kScopeSavepoint = "SAVEPOINT marovent_scope";
constexpr const char* kScopeRelease = "RELEASE SAVEPOINT marovent_scope";
// Rolling back to a savepoint leaves it on the stack; releasing it then ends the scope.
constexpr const char* kUndo =
    "ROLLBACK TO SAVEPOINT marovent_scope; RELEASE SAVEPOINT marovent_scope";
}  // namespace

Result<SqliteTransaction> SqliteTransaction::begin(SqliteConnection& db, Kind kind) {
  const char* sql = kind == Kind::Immediate   ? "BEGIN IMMEDIATE"
                    : kind == Kind::Savepoint ? kScopeSavepoint
                                              : "BEGIN";
  auto begun = db.execute(sql);
  if (!begun) return fail(std::move(begun.error()));
  return SqliteTransaction(db, kind == Kind::Savepoint);
}

SqliteTransaction::SqliteTransaction(SqliteTransaction&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), savepoint_(other.savepoint_) {}

SqliteTransaction::~SqliteTransaction() {
  if (db_) (void)db_->execute(savepoint_ ? kUndo : "ROLLBACK");
}

Result<void> SqliteTransaction::commit() {
  if (!db_) return {};
  auto committed = db_->execute(savepoint_ ? kScopeRelease : "COMMIT");
  // Cleared only on success, so a failed COMMIT leaves the rollback to the destructor.
  if (committed) db_ = nullptr;
  return committed;
}

}  // namespace marovent::db
