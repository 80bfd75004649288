#include "drivers/sqlite/live.hpp"

#include <sqlite3.h>

namespace marovent::db {

void SqliteLive::Lock::unlock() {
  in_transaction_ = connection_.raw() && sqlite3_get_autocommit(connection_.raw()) == 0;
  mutex_.unlock();
}

SqliteLive::SqliteLive(SqliteConnection connection, std::string name, int flags)
    : connection(std::move(connection)), name_(std::move(name)), flags_(flags) {
  // An in-memory or temporary database has no file name: another connection would open a
  // database of its own.
  const char* file = sqlite3_db_filename(this->connection.raw(), "main");
  reader_possible_ = file && *file;
}

SqliteLive::SqliteLive(SqliteConnection connection) : connection(std::move(connection)) {}

SqliteConnection* SqliteLive::open_reader() {
  if (!reader_ && reader_possible_) {
    // The file is there by now; a second connection never creates one.
    auto opened = SqliteConnection::open(name_, flags_ & ~SQLITE_OPEN_CREATE);
    if (opened && opened->execute("PRAGMA query_only = ON"))
      reader_ = std::move(*opened);
    else
      reader_possible_ = false;  // reads wait for the connection, as they always could
  }
  return reader_ ? &*reader_ : nullptr;
}

}  // namespace marovent::db
