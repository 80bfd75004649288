/*
 * Runs one statement on a leased session and hands its rows to a callback, with helpers that read
 * a cell as text.
 */
#include "db/dialect/mysql/each_row.hpp"

#include "db/dialect/mysql/row_string.hpp"
#include "drivers/common/error_text.hpp"

namespace marovent::db {

Result<void> mysql_each_row(MySqlLive& live, std::string_view sql,
                            const std::vector<MySqlParam>& params,
                            const std::function<void(const MySqlStatement&)>& on_row) {
  auto lease = live.acquire();
  if (!lease) return fail(sanitize_error(lease.error()));
  auto stmt = mysql_run(lease->get(), sql, params);
  if (!stmt) return fail(sanitize_error(stmt.error()));
  for (;;) {
    // Rows are delivered as they are fetched, so an error here can follow rows that on_row has
    // already handled.
    auto more = stmt->fetch();
    if (!more) return fail(sanitize_error(more.error()));
    if (!*more) return {};
    on_row(*stmt);
  }
}

std::optional<std::string> mysql_row_optional_string(const MySqlStatement& row, std::size_t col) {
  // A column index past the end reads as NULL; the bounds test must come before is_null.
  if (col >= row.fields().size() || row.is_null(col)) return std::nullopt;
  return valid_utf8(row.bytes(col));
}

std::string mysql_row_string(const MySqlStatement& row, std::size_t col) {
  return mysql_row_optional_string(row, col).value_or("");
}

}  // namespace marovent::db
