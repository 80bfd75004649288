#pragma once

#include <mysql.h>

#include <cstdint>
#include <string>

namespace marovent {

class CancelRegistry;

namespace commands {

// The server id of a session as the session itself reports it, -1 when that cannot be read
// (a cancel then meets the server's refusal rather than another session's statement).
std::int64_t mysql_session_id(MYSQL* session);

// Keeps the session's id recorded for cancel_query under the connection while it lives.
class RunningMySqlSession {
 public:
  RunningMySqlSession(CancelRegistry& registry, std::string connection_id, MYSQL* session);
  ~RunningMySqlSession();
  RunningMySqlSession(const RunningMySqlSession&) = delete;
  RunningMySqlSession& operator=(const RunningMySqlSession&) = delete;

 private:
  CancelRegistry& registry_;
  std::string connection_id_;
};

}  // namespace commands
}  // namespace marovent
