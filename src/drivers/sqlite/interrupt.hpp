#pragma once

#include <memory>
#include <mutex>

struct sqlite3;

namespace marovent::db {

// Interrupts the statement running on one SQLite connection. Copies share the connection's
// state, which the connection clears before it closes, so a copy kept by the cancel registry
// stays safe to use after the connection is gone (it then does nothing).
class SqliteInterrupt {
 public:
  struct State {
    std::mutex mutex;
    sqlite3* db = nullptr;
  };

  explicit SqliteInterrupt(std::shared_ptr<State> state) : state_(std::move(state)) {}

  void interrupt() const;
  // False once the connection has closed.
  bool is_live() const;
  // True when both interrupt the same connection.
  bool same_connection(const SqliteInterrupt& other) const { return state_ == other.state_; }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace marovent::db
