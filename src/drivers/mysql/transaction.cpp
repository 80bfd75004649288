/*
 * Runs statements as text and keeps a transaction's state in one pointer: non-null while there is
 * something to roll back, null after a commit, rollback or move.
 */
#include "drivers/mysql/transaction.hpp"

#include <utility>

#include "drivers/mysql/conn.hpp"

namespace marovent::db {

Result<void> mysql_exec_text(MYSQL* session, std::string_view sql) {
  if (mysql_real_query(session, sql.data(), sql.size()) != 0)
    return fail(mysql_error_text(session));
  // Rows must be fetched before the session accepts another command. Statements without rows give
  // null here.
  if (MYSQL_RES* rows = mysql_store_result(session)) mysql_free_result(rows);
  return {};
}

Result<MySqlTransaction> MySqlTransaction::begin(MYSQL* session, Access access) {
  auto begun = mysql_exec_text(
      session, access == Access::ReadOnly ? "START TRANSACTION READ ONLY" : "START TRANSACTION");
  if (!begun) return fail(std::move(begun.error()));
  return MySqlTransaction(session);
}

MySqlTransaction::MySqlTransaction(MySqlTransaction&& other) noexcept
    : session_(std::exchange(other.session_, nullptr)) {}

Result<void> MySqlTransaction::commit() {
  if (!session_) return {};
  auto done = mysql_exec_text(session_, "COMMIT");
  // Cleared only on success, so that the destructor still rolls back a failed commit.
  if (done) session_ = nullptr;
  return done;
}

void MySqlTransaction::rollback() {
  if (MYSQL* session = std::exchange(session_, nullptr)) (void)mysql_exec_text(session, "ROLLBACK");
}

}  // namespace marovent::db
