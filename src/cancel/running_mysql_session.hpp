#pragma once

#include <mysql.h>

#include <cstdint>
#include <string>

namespace marovent {

class CancelRegistry;

// Marks one MySQL/MariaDB server session as running statements for a live connection, so that
// a cancel request can kill them: the session's server id is added to the connection's cancel
// data on construction and removed on destruction, whatever path the run ends on. Every
// command that runs statements on a MySQL/MariaDB lease holds one for as long as they run;
// several can be held at once for one connection, each for its own session.
//
//   auto lease = live.acquire();
//   RunningMySqlSession running(state.cancel, connection_id, lease->get());
//   ... statements on lease->get() ...
//
// A connection whose handle is not a MySQL/MariaDB one, or that has none, is left alone.
class RunningMySqlSession {
 public:
  // Reads the session's id with "SELECT CAST(CONNECTION_ID() AS SIGNED)"; when that fails, -1
  // is recorded, which a cancel then sends to the server and sees refused.
  RunningMySqlSession(CancelRegistry& registry, std::string connection_id, MYSQL* session);
  RunningMySqlSession(CancelRegistry& registry, std::string connection_id, std::int64_t server_id);
  ~RunningMySqlSession();
  RunningMySqlSession(const RunningMySqlSession&) = delete;
  RunningMySqlSession& operator=(const RunningMySqlSession&) = delete;

  std::int64_t server_id() const { return server_id_; }

 private:
  CancelRegistry& registry_;
  std::string connection_id_;
  std::int64_t server_id_;
};

}  // namespace marovent
