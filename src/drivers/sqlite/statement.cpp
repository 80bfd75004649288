/*
 * Carries a prepared statement through its rounds: parameters are bound, step() moves to the next
 * row, the column readers take values from that row, and reset() readies it for new values.
 * Binding and stepping return a failure holding the connection's current error message, copied at
 * once because a later call on that connection may replace it. The column readers have no such
 * report.
 */
#include "drivers/sqlite/statement.hpp"

#include <utility>

#include <sqlite3.h>

namespace marovent::db {

// The source keeps a null statement, which sqlite3_finalize ignores, so only the new owner
// finalises it.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
  if (this != &other) {
    // The statement held until now would leak if not finalised here; the self-assignment check
    // keeps this from destroying the one being kept.
    sqlite3_finalize(stmt_);
    db_ = other.db_;
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

SqliteStatement::~SqliteStatement() {
  sqlite3_finalize(stmt_);
}

Result<void> SqliteStatement::check_bind(int rc) {
  if (rc != SQLITE_OK) return fail(sqlite3_errmsg(db_));
  return {};
}

// SQLITE_TRANSIENT makes SQLite copy the text before returning, so the caller's buffer may go at
// once.
Result<void> SqliteStatement::bind(int index, std::string_view text) {
  return check_bind(
      sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Result<void> SqliteStatement::bind_in_place(int index, std::string_view text) {
  return check_bind(
      sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8));
}

Result<void> SqliteStatement::bind(int index, std::int64_t value) {
  return check_bind(sqlite3_bind_int64(stmt_, index, value));
}

Result<void> SqliteStatement::bind(int index, double value) {
  return check_bind(sqlite3_bind_double(stmt_, index, value));
}

Result<void> SqliteStatement::bind_null(int index) {
  return check_bind(sqlite3_bind_null(stmt_, index));
}

// The explicit view picks the text overload; a plain std::string would convert equally well to the
// optional one.
Result<void> SqliteStatement::bind(int index, const std::optional<std::string>& text) {
  return text ? bind(index, std::string_view(*text)) : bind_null(index);
}

Result<void> SqliteStatement::bind(int index, const std::optional<std::int64_t>& value) {
  return value ? bind(index, *value) : bind_null(index);
}

Result<bool> SqliteStatement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return fail(sqlite3_errmsg(db_));
}

Result<void> SqliteStatement::run() {
  for (;;) {
    auto row = step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) return {};
  }
}

void SqliteStatement::reset() {
  // Resetting alone keeps the bindings, so a parameter not bound in the next round would silently
  // reuse its old value instead of being NULL.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int SqliteStatement::column_count() const {
  return sqlite3_column_count(stmt_);
}

std::string SqliteStatement::column_name(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  return name ? name : "";
}

int SqliteStatement::column_type(int column) const {
  return sqlite3_column_type(stmt_, column);
}

bool SqliteStatement::is_null(int column) const {
  return column_type(column) == SQLITE_NULL;
}

std::int64_t SqliteStatement::column_int64(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

double SqliteStatement::column_double(int column) const {
  return sqlite3_column_double(stmt_, column);
}

std::optional<std::string> SqliteStatement::column_text(int column) const {
  // The stored type is checked before any conversion, since sqlite3_column_text may convert the
  // value and leave its type undefined.
  if (column_type(column) != SQLITE_TEXT) return std::nullopt;
  return column_as_text(column);
}

std::optional<std::string> SqliteStatement::column_as_text(int column) const {
  const auto* text = sqlite3_column_text(stmt_, column);
  if (!text) return std::nullopt;
  // The length is asked after the conversion, so it counts the UTF-8 bytes: integer 120 gives
  // "120" and 3. Passing it also keeps embedded NULs.
  return std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt_, column));
}

int SqliteStatement::column_bytes(int column) const {
  return sqlite3_column_bytes(stmt_, column);
}

}  // namespace marovent::db
