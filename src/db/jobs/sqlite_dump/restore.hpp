#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "drivers/sqlite/connection.hpp"
#include "util/result.hpp"

namespace marovent::db {

// Runs a SQL text (a dump of dump_sqlite_to, or any script) against `db` as one unit of work:
// with `clean`, every user table, view, index and trigger is dropped first, and then the text's
// statements run one after another, all inside one immediate transaction. Any failure rolls all
// of it back, the drops included, so the database is either the text's result or as it was.
// The text's own BEGIN, COMMIT and END are passed over (its statements already run inside the
// transaction); a bare ROLLBACK would end it and fails the restore. Foreign keys are off for
// the rest of the connection's life.
//
// The text is run piece by piece as it is checked: it must be well-formed UTF-8 ("read dump: "
// and kNotUtf8) and hold no NUL ("restore failed: the dump holds a NUL character at byte {n}"),
// and each run of whole statements is prepared in place, so that nothing is copied and only
// each statement counts against SQLite's length limit. `text` is run where it lies: while a
// piece runs, the byte after it is a NUL for the time, then given back; the byte after the
// whole text (a std::string's NUL, a BufferSink's) must be writable too.
// `stop_requested`, when given, is asked between statements and ends the restore when true.
Result<void> restore_sqlite(SqliteConnection& db, std::span<char> text, bool clean,
                            const std::function<bool()>& stop_requested = {},
                            std::size_t piece = std::size_t{1} << 20);

// The same for the open dump file `fd`, read from where it stands in pieces of `piece` bytes and
// run as it is read, so that memory holds about a piece and never the whole dump. A read error
// fails with "read dump: " and the system's text.
Result<void> restore_sqlite_input(SqliteConnection& db, int fd, bool clean,
                                  const std::function<bool()>& stop_requested = {},
                                  std::size_t piece = std::size_t{1} << 20);

// The same for the dump file at `path`, which must be a regular file (checked on the open
// descriptor): else "read dump: " and `cannot read "{path}": not a regular file`, or the
// system's text ("No such file or directory (os error 2)").
Result<void> restore_sqlite_file(SqliteConnection& db, const std::string& path, bool clean,
                                 const std::function<bool()>& stop_requested = {},
                                 std::size_t piece = std::size_t{1} << 20);

// What the failures of the text's statements begin with: the step that failed, in a copy.
inline constexpr std::string_view kRestoreFailed = "restore failed: ";
inline constexpr const char* kRestoreStopped = "restore failed: stopped as the program closes";
inline constexpr const char* kNotUtf8 = "stream did not contain valid UTF-8";

}  // namespace marovent::db
