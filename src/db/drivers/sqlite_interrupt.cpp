/*
 * Interrupts a SQLite connection through shared state; the handle is tested and used under one
 * lock, so it cannot be cleared in between.
 */
#include "db/drivers/sqlite_interrupt.hpp"

#include <sqlite3.h>

namespace marovent::db {

void SqliteInterrupt::interrupt() const {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  if (state_->db) sqlite3_interrupt(state_->db);
}

bool SqliteInterrupt::is_live() const {
  if (!state_) return false;
  std::lock_guard lock(state_->mutex);
  return state_->db != nullptr;
}

}  // namespace marovent::db
