/*
 * Reads a row's column as valid UTF-8; a column index past the last field counts as NULL, which
 * mysql_row_string turns into "".
 */
#include "db/mysql/row_string.hpp"

#include "db/error_text.hpp"

namespace marovent::db {

std::optional<std::string> mysql_row_optional_string(const MySqlStatement& row, std::size_t col) {
  if (col >= row.fields().size() || row.is_null(col)) return std::nullopt;
  return valid_utf8(row.bytes(col));
}

std::string mysql_row_string(const MySqlStatement& row, std::size_t col) {
  return mysql_row_optional_string(row, col).value_or("");
}

}  // namespace marovent::db
