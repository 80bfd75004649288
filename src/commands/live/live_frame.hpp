#pragma once

#include <mutex>
#include <string>
#include <type_traits>

#include "db/db_handle.hpp"
#include "util/result.hpp"

namespace marovent {

class AppState;

namespace commands {

inline constexpr const char* kConnectionNotFound = "Connection not found";

// The live connection registered under `connection_id`, which becomes the pool's most recently
// used entry, or "Connection not found". The pool lock is held for the lookup only; the copy
// keeps the connection open while the command uses it, even if it is disconnected meanwhile.
Result<db::DbHandle> find_live(AppState& state, const std::string& connection_id);

// The frame of every command that works on a live connection: finds it, then runs the branch
// for its engine under that connection's own lock, so commands on other connections go on
// meanwhile while this one never shares its connection. Nothing ever connects here.
//   sqlite(db::SqliteConnection&)  with the connection's mutex held
//   pg(db::PgLive::Session&)       with the session locked
//   mysql(db::MySqlLive&)          which leases sessions of its pool as it needs them
// The three return the same Result type.
template <class Sqlite, class Pg, class MySql>
auto with_live(AppState& state, const std::string& connection_id, Sqlite&& sqlite, Pg&& pg,
               MySql&& mysql) -> std::invoke_result_t<Pg, db::PgLive::Session&> {
  using R = std::invoke_result_t<Pg, db::PgLive::Session&>;
  auto handle = find_live(state, connection_id);
  if (!handle) return R(std::unexpect, std::move(handle.error()));
  if (auto* live = std::get_if<std::shared_ptr<db::SqliteLive>>(&*handle)) {
    std::lock_guard lock((*live)->mutex);
    return sqlite((*live)->connection);
  }
  if (auto* live = std::get_if<std::shared_ptr<db::PgLive>>(&*handle)) {
    auto session = (*live)->lock();
    return pg(session);
  }
  return mysql(*std::get<std::shared_ptr<db::MySqlLive>>(*handle));
}

}  // namespace commands
}  // namespace marovent
