/*
 * Fetches the creating statement that the engine itself reports instead of rebuilding it from
 * column data. The SQLite path binds the table name and reads one row; the MySQL path leases a
 * connection for the length of the call and puts the quoted name into the statement text. On both
 * paths a missing row is an error, not an empty string.
 */
#include "db/schema/inspection/table_ddl.hpp"

#include <optional>

#include "db/dialect/mysql/qualified.hpp"
#include "db/dialect/mysql/row_string.hpp"
#include "drivers/common/error_text.hpp"

namespace marovent::db {

Result<std::string> sqlite_table_ddl(SqliteConnection& connection, const std::string& table) {
  auto statement =
      connection.prepare("SELECT sql FROM sqlite_master WHERE type='table' AND name=?1");
  if (!statement) return fail(std::move(statement.error()));
  if (auto bound = statement->bind(1, std::string_view(table)); !bound)
    return fail(std::move(bound.error()));
  auto row = statement->step();
  if (!row) return fail(std::move(row.error()));
  if (!*row) return fail("Query returned no rows");
  auto sql = statement->column_text(0);
  if (!sql) return fail("Invalid column type Null at index: 0, name: sql");
  return std::move(*sql);
}

Result<std::string> mysql_table_ddl(MySqlLive& live, const std::string& schema,
                                    const std::string& table) {
  auto lease = live.acquire();
  if (!lease) return fail(sanitize_error(lease.error()));
  auto statement = mysql_run(lease->get(), "SHOW CREATE TABLE " + qualified(schema, table));
  if (!statement) return fail(sanitize_error(statement.error()));
  std::optional<std::string> ddl;
  // Reads to the end of the rows even once the text is held, so a fetch error after the first row
  // still fails the call. Column 1 holds the statement, as column 0 of SHOW CREATE TABLE is the
  // name.
  for (;;) {
    auto more = statement->fetch();
    if (!more) return fail(sanitize_error(more.error()));
    if (!*more) break;
    if (!ddl) ddl = mysql_row_string(*statement, 1);
  }
  if (!ddl) return fail(sanitize_error("no rows returned by a query that expected one row"));
  return std::move(*ddl);
}

}  // namespace marovent::db
