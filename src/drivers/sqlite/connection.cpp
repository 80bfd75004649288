#include "drivers/sqlite/connection.hpp"

#include <cerrno>
#include <utility>

#include <fmt/format.h>
#include <sqlite3.h>

#include "drivers/sqlite/interrupt.hpp"
#include "util/sql/split.hpp"

namespace marovent::db {

namespace {
constexpr int kBusyTimeoutMs = 5000;
constexpr const char* kOneStatement = "The text holds more than one statement; run it as a script";
}  // namespace

int sqlite_read_write_create_flags() {
  return sqlite_read_write_flags() | SQLITE_OPEN_CREATE;
}

int sqlite_read_write_flags() {
  return SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
}

int sqlite_read_only_flags() {
  return SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
}

namespace {

// SQLite counts every allocation under one process-wide mutex unless told not to; with two
// connections busy at once (the editor's long statement and a grid page on the second one) each
// then waits for the other's allocations. Nothing here reads those counts. Set before the
// library initialises itself at its first open; later it is refused and changes nothing.
void configure_library_once() {
  static const bool configured = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)configured;
}

}  // namespace

Result<SqliteConnection> SqliteConnection::open(const std::string& path, int flags) {
  configure_library_once();
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_URI, nullptr);
  if (rc != SQLITE_OK) {
    bool missing = !(flags & SQLITE_OPEN_CREATE) && (rc & 0xFF) == SQLITE_CANTOPEN && db &&
                   sqlite3_system_errno(db) == ENOENT;
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    if (missing) return fail(fmt::format("file not found: {}", path));
    return fail(fmt::format("{}: {}", message, path));
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // Through the C interface rather than a pragma: it touches no file, so a file that is not a
  // database fails at its first real statement, with SQLite's own text.
  int enabled = 0;
  if (sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FKEY, 1, &enabled) != SQLITE_OK || !enabled) {
    std::string message = sqlite3_errmsg(db);
    sqlite3_close(db);
    return fail(std::move(message));
  }
  auto interrupt = std::make_shared<SqliteInterrupt::State>();
  interrupt->db = db;
  SqliteConnection connection(db, std::move(interrupt));
  connection.file_ = FileHold::of(sqlite3_db_filename(db, "main"));
  return connection;
}

SqliteConnection::SqliteConnection(SqliteConnection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      interrupt_(std::move(other.interrupt_)),
      file_(std::move(other.file_)) {}

SqliteConnection& SqliteConnection::operator=(SqliteConnection&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
    interrupt_ = std::move(other.interrupt_);
    file_ = std::move(other.file_);
  }
  return *this;
}

SqliteConnection::~SqliteConnection() {
  close();
}

void SqliteConnection::close() {
  if (!db_) return;
  if (interrupt_) {
    // Outstanding interrupt handles must never reach a closed connection.
    std::lock_guard lock(interrupt_->mutex);
    interrupt_->db = nullptr;
  }
  sqlite3_close_v2(db_);
  db_ = nullptr;
  file_ = FileHold();
}

Result<void> SqliteConnection::execute(std::string_view sql) {
  std::string text(sql);
  char* message = nullptr;
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return {};
  std::string error = message ? message : sqlite3_errmsg(db_);
  sqlite3_free(message);
  return fail(std::move(error));
}

Result<SqliteStatement> SqliteConnection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return fail(sqlite3_errmsg(db_));
  }
  // The library prepares the first statement and leaves the rest, which would be lost without a
  // word: a second statement is refused. The rest is read, never prepared: preparing a PRAGMA
  // already applies it.
  std::string_view rest(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail));
  if (!sql::split_statements(rest, sql::Dialect::Sqlite).empty()) {
    sqlite3_finalize(stmt);
    return fail(kOneStatement);
  }
  return SqliteStatement(db_, stmt);
}

Result<SqliteStatement> SqliteConnection::prepare_first(const char* text, const char*& tail) {
  sqlite3_stmt* stmt = nullptr;
  // A length of -1 reads up to the NUL, so SQLite neither measures nor copies the rest.
  int rc = sqlite3_prepare_v2(db_, text, -1, &stmt, &tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return fail(sqlite3_errmsg(db_));
  }
  return SqliteStatement(db_, stmt);
}

std::int64_t SqliteConnection::changes() const {
  return sqlite3_changes64(db_);
}

std::int64_t SqliteConnection::total_changes() const {
  return sqlite3_total_changes64(db_);
}

bool SqliteConnection::last_failure_was_busy() const {
  return (sqlite3_errcode(db_) & 0xFF) == SQLITE_BUSY;
}

std::int64_t SqliteConnection::last_insert_rowid() const {
  return sqlite3_last_insert_rowid(db_);
}

void SqliteInterrupt::interrupt() const {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  if (state_->db) sqlite3_interrupt(state_->db);
}

bool SqliteInterrupt::is_live() const {
  if (!state_) return false;
  std::lock_guard lock(state_->mutex);
  return state_->db != nullptr;
}

}  // namespace marovent::db
