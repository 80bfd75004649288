/*
 * Reads a MySQL session's own connection id and keeps it in the cancel registry for the lifetime
 * of one object. The constructor runs a query on the session, so the object has to be created
 * before another statement is started there.
 */
#include "commands/query_export/mysql_export_session.hpp"

#include <charconv>
#include <utility>

#include "cancel/cancel_registry.hpp"

namespace marovent::commands {

std::int64_t mysql_session_id(MYSQL* session) {
  constexpr std::int64_t kUnreadable = -1;
  if (mysql_query(session, "SELECT CAST(CONNECTION_ID() AS SIGNED)") != 0) return kUnreadable;
  // Storing the result reads it off the wire completely, which the client library requires before
  // the session can take its next statement.
  MYSQL_RES* result = mysql_store_result(session);
  if (!result) return kUnreadable;
  std::int64_t id = kUnreadable;
  MYSQL_ROW row = mysql_fetch_row(result);
  unsigned long* lengths = row ? mysql_fetch_lengths(result) : nullptr;
  if (row && row[0] && lengths) {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(row[0], row[0] + lengths[0], value);
    // The whole field must parse: "123" gives 123, while "12x" stops early and a number beyond 64
    // bits reports an error, both leaving -1.
    if (ec == std::errc() && end == row[0] + lengths[0]) id = value;
  }
  // Freed only after parsing, because row and lengths point into the result.
  mysql_free_result(result);
  return id;
}

RunningMySqlSession::RunningMySqlSession(CancelRegistry& registry, std::string connection_id,
                                         MYSQL* session)
    : registry_(registry), connection_id_(std::move(connection_id)) {
  // Uses the member, since the parameter has been moved from; an unreadable id is recorded as -1.
  registry_.set_mysql_conn_id(connection_id_, mysql_session_id(session));
}

RunningMySqlSession::~RunningMySqlSession() {
  registry_.set_mysql_conn_id(connection_id_, std::nullopt);
}

}  // namespace marovent::commands
