#pragma once

#include <cstddef>
#include <functional>
#include <string>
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

// The same for the dump file at `path`, read in pieces of `piece` bytes and run as it is read,
// so that memory holds about a piece and never the whole dump. The file must be well-formed
// UTF-8 and hold no NUL; a file that cannot be read fails with "read dump: " and the system's
// text ("No such file or directory (os error 2)"), a text that is not UTF-8 with "read dump: "
// and kNotUtf8. Any failure rolls everything back, as above.
Result<void> restore_sqlite_file(SqliteConnection& db, const std::string& path, bool clean,
                                 const std::function<bool()>& stop_requested = {},
                                 std::size_t piece = std::size_t{1} << 20);

inline constexpr const char* kRestoreStopped = "restore failed: stopped as the program closes";
inline constexpr const char* kNotUtf8 = "stream did not contain valid UTF-8";

}  // namespace marovent::db
