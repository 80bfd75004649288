/*
 * Reads typed values from a statement's current row. A mismatch yields a filler value and clears
 * one flag that is never set again, so a caller can read all its columns first and check
 * readable() once.
 */
#include "store/row_values.hpp"

#include <sqlite3.h>

#include "store/rows.hpp"
#include "store/text_list.hpp"

namespace marovent::catalog {

std::string RowValues::text(int column) {
  auto value = statement_.column_text(column);
  if (!value) readable_ = false;
  return value.value_or("");
}

std::optional<std::string> RowValues::optional_text(int column) {
  if (statement_.is_null(column)) return std::nullopt;
  auto value = statement_.column_text(column);
  if (!value) readable_ = false;
  return value;
}

std::optional<std::int64_t> RowValues::optional_integer(int column) {
  // Checked before reading because SQLite converts on an integer read: the text 'abc' would
  // otherwise pass as 0.
  int type = statement_.column_type(column);
  if (type == SQLITE_NULL) return std::nullopt;
  if (type != SQLITE_INTEGER) {
    readable_ = false;
    return std::nullopt;
  }
  return statement_.column_int64(column);
}

bool RowValues::flag(int column) {
  if (statement_.column_type(column) != SQLITE_INTEGER) {
    readable_ = false;
    return false;
  }
  return statement_.column_int64(column) != 0;
}

}  // namespace marovent::catalog

namespace marovent {

// A row whose column gives no text is left out, not reported as an error.
Result<std::vector<std::string>> read_text_list(db::SqliteStatement& statement, int column) {
  return catalog::read_rows(statement, [&] { return statement.column_text(column); });
}

}  // namespace marovent
