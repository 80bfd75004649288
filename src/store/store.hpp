#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "drivers/sqlite/connection.hpp"
#include "util/poisonable.hpp"
#include "util/result.hpp"

namespace marovent {

// The catalog: the one open connection to marovent.db, behind its own lock. Every operation
// takes that lock for its whole run; callers reach the store through the application state's
// store lock first, so the order is always store lock, then connection lock.
class Store {
 public:
  using Connection = Poisonable<db::SqliteConnection>;

  // Opens (creating when missing) and migrates the catalog at `path`. The error is SQLite's
  // message ("{message}: {path}" when the file cannot be opened at all).
  static Result<Store> open(const std::string& path);

  // Takes the connection lock; fails with the poisoned text after a holder failed inside.
  Result<Connection::Guard> lock_connection() { return connection_->lock(); }

  // Runs `operation(db::SqliteConnection&)`, which returns a Result, under the connection lock.
  template <class F>
  auto with_connection(F&& operation) -> std::invoke_result_t<F, db::SqliteConnection&> {
    auto guard = connection_->lock();
    if (!guard) return fail(std::move(guard.error()));
    return std::forward<F>(operation)(**guard);
  }

 private:
  explicit Store(db::SqliteConnection connection)
      : connection_(std::make_unique<Connection>(std::move(connection))) {}

  std::unique_ptr<Connection> connection_;
};

}  // namespace marovent
