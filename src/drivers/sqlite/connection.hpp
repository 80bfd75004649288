#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "drivers/sqlite/interrupt.hpp"
#include "drivers/sqlite/statement.hpp"
#include "util/held_files.hpp"
#include "util/result.hpp"

struct sqlite3;

namespace marovent::db {

// Open flags: read-write, create when missing, URI file names, SQLite's own mutex off (every
// connection of ours is serialised by a lock of its owner).
int sqlite_read_write_create_flags();
// The same without creating: a file that does not exist is not opened.
int sqlite_read_write_flags();
// Read-only, never creating: for reading a database that must not change (a dump's source).
int sqlite_read_only_flags();

// One open SQLite connection, closed when dropped. Every connection the program opens goes
// through `open`, so all of them enforce foreign keys (Debian's build leaves them off by
// default), report extended result codes and wait up to 5 s for a file locked elsewhere.
class SqliteConnection {
 public:
  // A failure to open reads "{SQLite's message}: {path}"; without the create flag, a file that
  // does not exist reads "file not found: {path}".
  static Result<SqliteConnection> open(const std::string& path, int flags);

  SqliteConnection(SqliteConnection&& other) noexcept;
  SqliteConnection& operator=(SqliteConnection&& other) noexcept;
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;
  ~SqliteConnection();

  // Runs a batch of statements separated by semicolons; the first failure ends it.
  Result<void> execute(std::string_view sql);
  Result<SqliteStatement> prepare(std::string_view sql);
  // Prepares the first statement of a NUL-terminated text, in place and without a copy, and sets
  // `tail` to where it ended. Only that statement counts against SQLite's length limit, so a
  // script of any size can be walked statement by statement. Blanks and comments alone give an
  // empty statement (raw() is null).
  Result<SqliteStatement> prepare_first(const char* text, const char*& tail);

  std::int64_t changes() const;
  // Rows changed through this connection since it opened, by every statement and trigger.
  std::int64_t total_changes() const;
  // Whether the last failure was a lock held elsewhere that outlasted the busy time-out.
  bool last_failure_was_busy() const;
  std::int64_t last_insert_rowid() const;
  // A handle that interrupts this connection's running statement from any thread.
  SqliteInterrupt interrupt_handle() const { return SqliteInterrupt(interrupt_); }
  sqlite3* raw() const { return db_; }

 private:
  SqliteConnection(sqlite3* db, std::shared_ptr<SqliteInterrupt::State> interrupt)
      : db_(db), interrupt_(std::move(interrupt)) {}
  void close();

  sqlite3* db_;
  std::shared_ptr<SqliteInterrupt::State> interrupt_;
  FileHold file_;  // its database file, which nothing the program writes may replace
};

}  // namespace marovent::db
