/*
 * Runs the catalog queries behind the lists of databases, schemas and tables and turns their rows
 * into JSON arrays. The name lists push strings straight into the array, while the table lists
 * gather TableInfo records first and convert them at the end. PostgreSQL rows come from a complete
 * result, SQLite rows from stepping a statement, and MySQL rows through a callback. An error on
 * the way drops what was gathered so far and is returned alone.
 */
#include "db/schema/lists/catalog_lists.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "db/dialect/mysql/each_row.hpp"
#include "db/dialect/mysql/row_string.hpp"
#include "db/dialect/sqlite_names.hpp"
#include "db/schema/inspection/pg_row_reader.hpp"
#include "drivers/pg/query.hpp"
#include "models/db_viewer.hpp"
#include "models/json_fields.hpp"
#include "util/ascii.hpp"

namespace marovent::db {
namespace {

// The same four names stand in the NOT IN list of mysql_tables; change both together, or the
// database list and the table list will disagree.
constexpr std::array<std::string_view, 4> kMySqlSystemDatabases{"information_schema", "mysql",
                                                                "performance_schema", "sys"};

// The first column of every row, as text; a NULL or a non-text value fails naming the column.
Result<Json> pg_names(PgLive::Session& session, std::string_view sql) {
  auto result = pg_exec(session.conn(), sql);
  if (!result) return fail(result.error());
  Json names = Json::array();
  for (int row = 0; row < result->rows(); ++row) {
    // The result has two layers: the outer one fails when the cell cannot be read, the inner one
    // is empty for a NULL. Both must be checked before the double dereference below.
    auto name = result->text(row, 0);
    if (!name) return fail(name.error());
    if (!*name) return fail(result->cannot_read(0, "text"));
    names.push_back(std::move(**name));
  }
  return names;
}

// Only "view", in whatever case, becomes VIEW. All other types become TABLE, so "BASE TABLE" gives
// TABLE, and so does "SYSTEM VIEW", because the whole word is compared.
std::string mysql_table_type(std::string_view server_type) {
  return ascii_iequals(server_type, "view") ? "VIEW" : "TABLE";
}

}  // namespace

Result<Json> pg_database_names(PgLive::Session& session) {
  return pg_names(session,
                  "SELECT datname FROM pg_database WHERE datistemplate = false ORDER BY datname");
}

Result<Json> pg_schema_names(PgLive::Session& session) {
  return pg_names(session,
                  "SELECT nspname FROM pg_namespace WHERE nspname NOT IN "
                  "('information_schema', 'pg_catalog') AND nspname NOT LIKE 'pg_toast%' "
                  "AND nspname NOT LIKE 'pg_temp%' ORDER BY nspname");
}

Result<Json> sqlite_schema_names(SqliteConnection& connection) {
  // Reads no table, so it yields exactly one row and the answer is ["main"]. Attached databases
  // are not looked up.
  auto stmt = connection.prepare("SELECT DISTINCT 'main' AS schema");
  if (!stmt) return fail(stmt.error());
  Json names = Json::array();
  for (;;) {
    auto row = stmt->step();
    if (!row) return fail(row.error());
    if (!*row) return names;
    if (auto name = stmt->column_text(0)) names.push_back(std::move(*name));
  }
}

// SHOW DATABASES without the four system databases, compared byte for byte.
Result<Json> mysql_databases(MySqlLive& live) {
  Json names = Json::array();
  // The callback can only collect names; a failure of the query comes back in `done`, which has to
  // be checked before the names are used.
  auto done = mysql_each_row(live, "SHOW DATABASES", {}, [&](const MySqlStatement& row) {
    auto name = mysql_row_string(row, 0);
    if (std::ranges::find(kMySqlSystemDatabases, name) == kMySqlSystemDatabases.end())
      names.push_back(std::move(name));
  });
  if (!done) return fail(done.error());
  return names;
}

Result<Json> sqlite_tables(SqliteConnection& connection) {
  // The constant second column fills the schema field, so each record carries "main" like the
  // answer of sqlite_schema_names. kSqliteUserObjects is a condition pasted in after AND, so it
  // must stay valid SQL in that place.
  auto stmt = connection.prepare(
      fmt::format("SELECT name, 'main', type FROM sqlite_master WHERE type IN ('table', 'view') "
                  "AND {} ORDER BY name",
                  kSqliteUserObjects));
  if (!stmt) return fail(stmt.error());
  std::vector<TableInfo> tables;
  for (;;) {
    auto row = stmt->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    auto name = stmt->column_text(0);
    auto schema = stmt->column_text(1);
    auto type = stmt->column_text(2);
    if (!name || !schema || !type) return fail("cannot read a row of sqlite_master as text");
    // sqlite_master stores the type in lower case; upper case gives "TABLE" and "VIEW", the same
    // words that mysql_table_type returns.
    tables.push_back(TableInfo{std::move(*name), std::move(*schema), ascii_upper(*type)});
  }
  return to_json_array(tables);
}

// The join to pg_inherits applies to partitions only. Without that condition a table using plain
// inheritance would be shown as a partition, and one with two parents would be listed twice.
Result<Json> pg_tables(PgLive::Session& session, const std::string& schema) {
  // From pg_catalog with information_schema.tables' rules (no temporary tables, its privilege
  // test), which lists neither materialized views nor what is a partition of what.
  auto result = pg_exec(session.conn(), R"(SELECT c.relname::text, n.nspname::text,
  CASE c.relkind WHEN 'v' THEN 'VIEW' WHEN 'm' THEN 'MATERIALIZED VIEW' ELSE 'BASE TABLE' END,
  c.relkind = 'p', pn.nspname::text, pc.relname::text,
  pg_catalog.pg_get_expr(c.relpartbound, c.oid)
FROM pg_catalog.pg_class c
JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
LEFT JOIN pg_catalog.pg_inherits i ON c.relispartition AND i.inhrelid = c.oid
LEFT JOIN pg_catalog.pg_class pc ON pc.oid = i.inhparent
LEFT JOIN pg_catalog.pg_namespace pn ON pn.oid = pc.relnamespace
WHERE n.nspname = $1 AND c.relkind IN ('r', 'v', 'm', 'p') AND c.relpersistence <> 't'
  AND (pg_catalog.pg_has_role(c.relowner, 'USAGE')
    OR pg_catalog.has_table_privilege(c.oid,
         'SELECT, INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER')
    OR pg_catalog.has_any_column_privilege(c.oid, 'SELECT, INSERT, UPDATE, REFERENCES'))
ORDER BY c.relname)",
                        {schema});
  if (!result) return fail(result.error());
  auto tables = pg_map_rows(*result, [](PgRowReader& r) {
    // Cells are read by position, so the order here must follow the SELECT list. Column 3 is true
    // for a partitioned table; a partition that is itself partitioned has both this flag and a
    // parent.
    TableInfo table{r.text(0), r.text(1), r.text(2), r.boolean(3), std::nullopt};
    // The parent's name in column 5 decides whether there is a parent at all. For a table that is
    // no partition the left joins leave it NULL, and columns 4 (parent schema) and 6 (partition
    // bound) are not read.
    if (auto parent = r.optional_text(5))
      table.partition_of = PartitionParent{r.text(4), std::move(*parent), r.text(6)};
    return table;
  });
  if (!tables) return fail(tables.error());
  return to_json_array(*tables);
}

Result<Json> mysql_tables(MySqlLive& live, const std::optional<std::string>& schema) {
  std::vector<TableInfo> tables;
  Result<void> done;
  // A schema that is present but empty still counts as given and is matched as it stands; only an
  // absent one lists all user databases.
  if (schema) {
    done = mysql_each_row(
        live,
        "SELECT table_name, table_type FROM information_schema.tables WHERE table_schema = ? "
        "ORDER BY table_name",
        {*schema}, [&](const MySqlStatement& row) {
          // The record takes the schema text from the caller, not from the server, so it is
          // spelled as in the request.
          tables.push_back(TableInfo{mysql_row_string(row, 0), *schema,
                                     mysql_table_type(mysql_row_string(row, 1))});
        });
  } else {
    // The schema is selected last so that columns 0 and 1 mean the same in both branches. Rows are
    // sorted by schema first, which keeps the tables of one database together.
    done = mysql_each_row(
        live,
        "SELECT table_name, table_type, table_schema FROM information_schema.tables WHERE "
        "table_schema NOT IN ('information_schema', 'performance_schema', 'mysql', 'sys') "
        "ORDER BY table_schema, table_name",
        {}, [&](const MySqlStatement& row) {
          tables.push_back(TableInfo{mysql_row_string(row, 0), mysql_row_string(row, 2),
                                     mysql_table_type(mysql_row_string(row, 1))});
        });
  }
  if (!done) return fail(done.error());
  return to_json_array(tables);
}

}  // namespace marovent::db
