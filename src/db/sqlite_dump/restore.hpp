#pragma once

#include <functional>
#include <string_view>

#include "db/drivers/sqlite_connection.hpp"
#include "util/result.hpp"

namespace marovent::db {

// Runs a SQL text (a dump of dump_sqlite_to, or any script) against `db` as one unit of work:
// with `clean`, every user table, view, index and trigger is dropped first, and then the text's
// statements run one after another, all inside one immediate transaction. Any failure rolls all
// of it back, the drops included, so the database is either the text's result or as it was.
// The text's own BEGIN, COMMIT and END are passed over (its statements already run inside the
// transaction); a bare ROLLBACK would end it and fails the restore. Foreign keys are off for
// the rest of the connection's life. The statements are prepared in place from the text, whose
// next byte must be a NUL (as after a std::string's or a BufferSink's bytes): it ends the walk,
// and only each statement counts against SQLite's length limit.
// `stop_requested`, when given, is asked between statements and ends the restore when true.
Result<void> restore_sqlite(SqliteConnection& db, std::string_view text, bool clean,
                            const std::function<bool()>& stop_requested = {});

inline constexpr const char* kRestoreStopped = "restore failed: stopped as the program closes";

}  // namespace marovent::db
