#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace marovent::db {

// One prepared statement; finalised when dropped. Errors are SQLite's own message text.
class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&& other) noexcept;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  ~SqliteStatement();

  // Parameters are numbered from 1.
  Result<void> bind(int index, std::string_view text);
  // Binds the text where it is, without a copy: it must stay unchanged until the statement is
  // finalised or the parameter bound again.
  Result<void> bind_in_place(int index, std::string_view text);
  Result<void> bind(int index, std::int64_t value);
  Result<void> bind(int index, double value);
  Result<void> bind_null(int index);
  Result<void> bind(int index, const std::optional<std::string>& text);
  Result<void> bind(int index, const std::optional<std::int64_t>& value);

  // True when a row is ready, false when the statement has finished.
  Result<bool> step();
  // Steps to the end, for statements that return no rows.
  Result<void> run();
  void reset();

  int column_count() const;
  std::string column_name(int column) const;
  // The SQLite storage class of the current row's value: SQLITE_INTEGER … SQLITE_NULL.
  int column_type(int column) const;
  bool is_null(int column) const;
  std::int64_t column_int64(int column) const;
  double column_double(int column) const;
  // The value when it is stored as text; nothing for NULL, numbers and blobs.
  std::optional<std::string> column_text(int column) const;
  // Any value converted by SQLite to text; nothing for NULL.
  std::optional<std::string> column_as_text(int column) const;
  int column_bytes(int column) const;

  sqlite3_stmt* raw() const { return stmt_; }

 private:
  Result<void> check_bind(int rc);

  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

}  // namespace marovent::db
