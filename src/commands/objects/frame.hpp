#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/live/live_frame.hpp"
#include "db/schema/inspection/pg_row_reader.hpp"
#include "drivers/pg/query.hpp"
#include "models/json_fields.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent::commands {

// The frame of the object commands, which serve PostgreSQL only: finds the connection
// ("Connection not found"), answers `elsewhere` for SQLite and MySQL/MariaDB without sending
// anything, and otherwise runs `pg` with the session locked.
template <class Pg>
Result<Json> with_postgres(AppState& state, const std::string& connection_id,
                           const Result<Json>& elsewhere, Pg&& pg) {
  auto other = [&elsewhere](auto&) -> Result<Json> { return elsewhere; };
  return with_live(state, connection_id, other, std::forward<Pg>(pg), other);
}

// The refusal of a PostgreSQL-only command on another engine.
inline Result<Json> refused(std::string_view text) {
  return fail(std::string(text));
}

// A statement of an object command. A failure reads as the client library reports it (the
// server's message, detail and hint), with connection secrets masked and cut to 400 bytes.
Result<db::PgResult> pg_rows(db::PgLive::Session& session, std::string_view sql,
                             const std::vector<db::PgParam>& params = {});
// The same for a statement that must yield exactly one row.
Result<db::PgResult> pg_row(db::PgLive::Session& session, std::string_view sql,
                            const std::vector<db::PgParam>& params = {});
// A statement that takes effect at once (a schema command, maintenance) is refused while the
// session is inside the user's open transaction, as the grid's commit is.
Result<void> outside_user_transaction(db::PgLive::Session& session);

// Names a lookup only binds as parameters must still fit in what the server keeps of a name:
// it would compare their first 63 bytes and answer for another object. Absent parts pass.
Result<void> lookup_names_fit(std::initializer_list<const std::optional<std::string>> names);

// A reading failure of a reply's rows, shown like a failed statement.
std::string reading_failed(std::string_view error);

// The rows of one statement, each made a record by `map(db::PgRowReader&)`, as a JSON array.
template <class Map>
Result<Json> pg_records(db::PgLive::Session& session, std::string_view sql,
                        const std::vector<db::PgParam>& params, Map map) {
  auto rows = pg_rows(session, sql, params);
  if (!rows) return fail(std::move(rows.error()));
  auto records = db::pg_map_rows(*rows, map);
  if (!records) return fail(reading_failed(records.error()));
  return to_json_array(*records);
}

}  // namespace marovent::commands
