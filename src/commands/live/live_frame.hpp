#pragma once

#include <mutex>
#include <string>
#include <type_traits>

#include "db/live/db_handle.hpp"
#include "util/result.hpp"

namespace marovent {

class AppState;

namespace commands {

inline constexpr const char* kConnectionNotFound = "Connection not found";

// The live connection registered under `connection_id`, which becomes the pool's most recently
// used entry, or "Connection not found". The pool lock is held for the lookup only; the copy
// keeps the connection open while the command uses it, even if it is disconnected meanwhile.
Result<db::DbHandle> find_live(AppState& state, const std::string& connection_id);

// Which session of its connection a command works on.
enum class LiveUse {
  // PostgreSQL: a session other than the query editor's, so that the command never waits for
  // the editor's statement nor joins the user's open transaction. SQLite: the connection.
  Other,
  // A read of the explorer or the grid: as Other for PostgreSQL; SQLite reads on the
  // connection when it is free, else on a read-only one to the same file.
  Read,
  // The query editor's own session, whose state carries from run to run.
  Editor,
  // A read that sees the user's uncommitted work: the editor's session (SQLite: the
  // connection) while the user holds a transaction open there, waiting for it; otherwise as
  // Read.
  EditorWhileInTransaction,
};

// The frame of every command that works on a live connection: finds it, then runs the branch
// for its engine under the lock of the session it uses, so commands on other connections and
// sessions go on meanwhile while this one never shares its session. Nothing ever connects here.
//   sqlite(db::SqliteConnection&)  with the lock of the connection it is given held
//   pg(db::PgLive::Session&)       with the session locked
//   mysql(db::MySqlLive&)          which leases sessions of its pool as it needs them
// The three return the same Result type.
template <class Sqlite, class Pg, class MySql>
auto with_live(AppState& state, const std::string& connection_id, LiveUse use, Sqlite&& sqlite,
               Pg&& pg, MySql&& mysql) -> std::invoke_result_t<Pg, db::PgLive::Session&> {
  using R = std::invoke_result_t<Pg, db::PgLive::Session&>;
  auto handle = find_live(state, connection_id);
  if (!handle) return R(std::unexpect, std::move(handle.error()));
  if (auto* live = std::get_if<std::shared_ptr<db::SqliteLive>>(&*handle)) {
    auto& sqlite_live = **live;
    if (use == LiveUse::Read) return sqlite_live.read(sqlite);
    if (use == LiveUse::EditorWhileInTransaction)
      return sqlite_live.read_seeing_user_transaction(sqlite);
    std::lock_guard lock(sqlite_live.mutex);
    return sqlite(sqlite_live.connection);
  }
  if (auto* live = std::get_if<std::shared_ptr<db::PgLivePool>>(&*handle)) {
    auto& pool = **live;
    bool editor = use == LiveUse::Editor ||
                  (use == LiveUse::EditorWhileInTransaction && pool.editor_in_transaction());
    auto lease = editor ? pool.editor() : pool.acquire();
    return pg(lease.session());
  }
  return mysql(*std::get<std::shared_ptr<db::MySqlLive>>(*handle));
}

// The frame for a command of the explorer, the grid or the object views.
template <class Sqlite, class Pg, class MySql>
auto with_live(AppState& state, const std::string& connection_id, Sqlite&& sqlite, Pg&& pg,
               MySql&& mysql) -> std::invoke_result_t<Pg, db::PgLive::Session&> {
  return with_live(state, connection_id, LiveUse::Other, std::forward<Sqlite>(sqlite),
                   std::forward<Pg>(pg), std::forward<MySql>(mysql));
}

}  // namespace commands
}  // namespace marovent
