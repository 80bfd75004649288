/*
 * Ties a server session's id to the lifetime of an object: the constructor records it in the
 * connection's cancel data and the destructor takes the same id out again.
 */
#include "cancel/running_mysql_session.hpp"

#include <charconv>
#include <string_view>

#include "cancel/cancel_registry.hpp"

namespace marovent {
namespace {

// The id the server itself reports, which is what KILL QUERY takes.
std::int64_t read_server_id(MYSQL* session) {
  if (mysql_query(session, "SELECT CAST(CONNECTION_ID() AS SIGNED)") != 0) return -1;
  MYSQL_RES* result = mysql_store_result(session);
  if (!result) return -1;
  std::int64_t id = -1;
  MYSQL_ROW row = mysql_fetch_row(result);
  if (row && row[0]) {
    std::string_view text(row[0]);
    std::int64_t parsed = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // The whole text must be a number: "12" gives 12, while "12x" stops early and leaves -1.
    if (error == std::errc() && end == text.data() + text.size()) id = parsed;
  }
  mysql_free_result(result);
  return id;
}

}  // namespace

// The id is queried before it is recorded, on the session itself, which must have no unread result
// pending.
RunningMySqlSession::RunningMySqlSession(CancelRegistry& registry, std::string connection_id,
                                         MYSQL* session)
    : RunningMySqlSession(registry, std::move(connection_id), read_server_id(session)) {}

RunningMySqlSession::RunningMySqlSession(CancelRegistry& registry, std::string connection_id,
                                         std::int64_t server_id)
    : registry_(registry), connection_id_(std::move(connection_id)), server_id_(server_id) {
  registry_.add_mysql_session(connection_id_, server_id_);
}

RunningMySqlSession::~RunningMySqlSession() {
  // Does nothing if the connection's handle was replaced meanwhile and no longer lists the id.
  registry_.remove_mysql_session(connection_id_, server_id_);
}

}  // namespace marovent
