/*
 * Opens a read-only transaction or savepoint according to the session's state, and undoes
 * whichever it opened. A non-null conn_ marks the scope as still to be undone.
 */
#include "db/query_export/pg_export_scope.hpp"

#include <utility>

#include "db/drivers/pg_query.hpp"

namespace marovent::db {

Result<PgExportScope> PgExportScope::open(PGconn* conn) {
  if (PQtransactionStatus(conn) == PQTRANS_IDLE) {
    if (auto begun = pg_exec_batch(conn, "BEGIN READ ONLY"); !begun)
      return fail(std::move(begun.error()));
    return PgExportScope(conn, false);
  }
  if (auto saved = pg_exec_batch(conn, "SAVEPOINT _marovent_export"); !saved)
    return fail(std::move(saved.error()));
  // Built before the next command, so that if that fails, the destructor rolls back to the
  // savepoint.
  PgExportScope scope(conn, true);
  if (auto read_only = pg_exec_batch(conn, "SET LOCAL transaction_read_only = on"); !read_only)
    return fail(std::move(read_only.error()));
  return scope;
}

PgExportScope::PgExportScope(PgExportScope&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)), savepoint_(other.savepoint_) {}

void PgExportScope::end() {
  // Cleared first, so a second call, or the destructor of a moved-from scope, sends nothing.
  PGconn* conn = std::exchange(conn_, nullptr);
  if (!conn) return;
  // ROLLBACK TO keeps the savepoint itself, hence the RELEASE after it.
  if (!savepoint_) {
    (void)pg_exec_batch(conn, "ROLLBACK");
    return;
  }
  (void)pg_exec_batch(conn, "ROLLBACK TO SAVEPOINT _marovent_export");
  (void)pg_exec_batch(conn, "RELEASE SAVEPOINT _marovent_export");
}

}  // namespace marovent::db
