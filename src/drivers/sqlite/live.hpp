#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include "drivers/sqlite/connection.hpp"

namespace marovent::db {

// A user's SQLite database opened as a live connection. Its own lock is held while a command
// runs statements on it, so the pool lock is needed only to find it. The query editor's runs
// and every write (changes, rebuilds, object DDL) go to this connection.
//
// Reads of the explorer and the grid use it too while it is free, and see what the user sees.
// While another command holds it (a long query of the editor's), they go to a second, read-only
// connection to the same file, opened on first need with the same pragmas and URI rules; it
// reads what is committed, and waits like any other reader of the file for a write lock the
// editor holds, up to the busy time-out. A database that lives in memory has no second
// connection: its reads wait for the first.
class SqliteLive {
 public:
  // The connection's lock. Letting go of it notes whether the connection was left inside a
  // transaction, which another thread may then read without the lock.
  class Lock {
   public:
    explicit Lock(const SqliteConnection& connection) : connection_(connection) {}
    void lock() { mutex_.lock(); }
    bool try_lock() { return mutex_.try_lock(); }
    void unlock();
    // Whether the last holder left the connection inside a transaction.
    bool in_transaction() const { return in_transaction_.load(); }

   private:
    const SqliteConnection& connection_;
    std::mutex mutex_;
    std::atomic<bool> in_transaction_{false};
  };

  // `name` and `flags` as the connection was opened, for the read-only one.
  SqliteLive(SqliteConnection connection, std::string name, int flags);
  // A connection without a second one: every read waits for it.
  explicit SqliteLive(SqliteConnection connection);

  // `read(SqliteConnection&)` on the connection when it is free, else on the read-only one.
  template <class Read>
  auto read(Read&& read) -> std::invoke_result_t<Read, SqliteConnection&> {
    return read_where(std::forward<Read>(read), false);
  }
  // The same, except that while the user holds a transaction open on the connection it waits
  // for the connection, so that the read sees the user's uncommitted work.
  template <class Read>
  auto read_seeing_user_transaction(Read&& read) -> std::invoke_result_t<Read, SqliteConnection&> {
    return read_where(std::forward<Read>(read), true);
  }

  SqliteConnection connection;
  Lock mutex{connection};

 private:
  template <class Read>
  auto read_where(Read&& read, bool inside_user_transaction)
      -> std::invoke_result_t<Read, SqliteConnection&> {
    std::unique_lock first(mutex, std::try_to_lock);
    if (first.owns_lock()) return read(connection);
    if (!(inside_user_transaction && mutex.in_transaction())) {
      std::unique_lock second(reader_mutex_);
      if (auto* reader = open_reader()) return read(*reader);
    }
    first.lock();
    return read(connection);
  }
  // The read-only connection, opened now if need be; null when there is none to be had. Called
  // with reader_mutex_ held.
  SqliteConnection* open_reader();

  const std::string name_;
  const int flags_ = 0;
  bool reader_possible_ = false;  // a file that a second connection opens as the same database
  std::mutex reader_mutex_;
  std::optional<SqliteConnection> reader_;
};

}  // namespace marovent::db
