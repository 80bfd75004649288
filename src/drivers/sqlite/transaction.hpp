#pragma once

#include "drivers/sqlite/connection.hpp"
#include "util/result.hpp"

namespace marovent::db {

// A transaction that rolls back unless it was committed: an early return or an unwinding fault
// leaves nothing half-written.
class SqliteTransaction {
 public:
  enum class Kind {
    Deferred,   // takes locks as the statements need them
    Immediate,  // takes the write lock at once, for work that will write anyway
    Savepoint,  // nests: inside an open transaction undoes only its own work
  };

  static Result<SqliteTransaction> begin(SqliteConnection& db, Kind kind = Kind::Deferred);

  SqliteTransaction(SqliteTransaction&& other) noexcept;
  SqliteTransaction& operator=(SqliteTransaction&&) = delete;
  SqliteTransaction(const SqliteTransaction&) = delete;
  ~SqliteTransaction();

  // After a failed commit the transaction is still open and rolls back when dropped.
  Result<void> commit();

 private:
  SqliteTransaction(SqliteConnection& db, bool savepoint) : db_(&db), savepoint_(savepoint) {}

  SqliteConnection* db_;
  bool savepoint_ = false;
};

}  // namespace marovent::db
