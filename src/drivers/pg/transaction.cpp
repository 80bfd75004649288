/*
 * Opens a transaction on an idle connection, or a savepoint when one is already open, and rolls it
 * back on destruction unless commit succeeded. A non-null conn_ marks a scope still to be ended;
 * moving from it, undo and a successful commit clear it, so ending it again sends nothing.
 */
#include "drivers/pg/transaction.hpp"

#include <utility>

#include "drivers/pg/query.hpp"

namespace marovent::db {
namespace {

Result<void> run(PGconn* conn, const char* sql) {
  return pg_exec_batch(conn, sql);
}

}  // namespace

Result<PgTransaction> PgTransaction::begin(PGconn* conn, Access access) {
  const bool read_only = access == Access::ReadOnly;
  if (PQtransactionStatus(conn) == PQTRANS_IDLE) {
    auto begun = run(conn, read_only ? "BEGIN READ ONLY" : "BEGIN");
    if (!begun) return fail(std::move(begun.error()));
    return PgTransaction(conn, false);
  }
  if (auto saved = run(conn, "SAVEPOINT marovent_scope"); !saved)
    return fail(std::move(saved.error()));
  // From here the savepoint has an owner, whose destructor rolls it back if the next statement
  // fails.
  PgTransaction scope(conn, true);
  // Undone with the savepoint, so the user's block gets its own setting back.
  if (read_only) {
    if (auto set = run(conn, "SET LOCAL transaction_read_only = on"); !set)
      return fail(std::move(set.error()));
  }
  return scope;
}

PgTransaction::PgTransaction(PgTransaction&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)), savepoint_(other.savepoint_) {}

PgTransaction::~PgTransaction() {
  if (conn_) undo();
}

void PgTransaction::undo() {
  if (!conn_) return;
  // Rolling back to a savepoint leaves it defined, so it is released as well.
  if (savepoint_)
    (void)run(conn_, "ROLLBACK TO SAVEPOINT marovent_scope; RELEASE SAVEPOINT marovent_scope");
  else
    (void)run(conn_, "ROLLBACK");
  conn_ = nullptr;
}

Result<void> PgTransaction::commit() {
  if (!conn_) return {};
  auto committed = run(conn_, savepoint_ ? "RELEASE SAVEPOINT marovent_scope" : "COMMIT");
  if (!committed) {
    // After a failed COMMIT conn_ stays set, leaving the ROLLBACK to the destructor.
    if (savepoint_) undo();
    return committed;
  }
  conn_ = nullptr;
  return {};
}

}  // namespace marovent::db
