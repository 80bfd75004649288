#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/live/cells/pg_cells.hpp"
#include "drivers/mysql/live.hpp"
#include "drivers/pg/live.hpp"
#include "drivers/sqlite/connection.hpp"
#include "models/db_viewer.hpp"
#include "util/result.hpp"

namespace marovent::db {

// The columns of a table as the grid and the foreign-key preview describe them. Both readers
// give one record per column in the table's order; `editable` and `is_generated` are the
// grid's (the preview sets its own).

// PostgreSQL: a relation's columns, not editable when generated, identity generated always, a
// primary-key column or in a view, and whether it is a view. Read by one catalog statement that
// each session plans once, so it can share a round trip with the statements built from it.
struct PgPageShape {
  std::vector<ColumnInfo> columns;
  bool is_view = false;
  // Partitioned or inherited from: a row's position names it only together with its table.
  bool has_children = false;
  bool operator==(const PgPageShape&) const = default;
};
// The catalog statement alone, in a round trip of its own. The error is the server's display
// text.
Result<PgPageShape> pg_page_shape(db::PgLive::Session& session, const std::string& schema,
                                  const std::string& table);

// The statements that `texts_for` builds for a relation of a given shape, each bound to
// `params`, run with the relation's shape as it is now. The session remembers the shapes it
// read last: one is taken as a guess and its statements sent in the same round trip as the
// catalog statement that checks it, so the usual call costs one trip; a guess the catalog no
// longer agrees with (or whose statements failed) costs a second with the shape read afresh.
// The statements must therefore be reads. `texts_for` may fail, which ends the run.
using PgShapedTexts = std::function<Result<std::vector<std::string>>(const PgPageShape& shape)>;
struct PgShapedRun {
  PgPageShape shape;
  std::vector<db::PgResult> results;  // one per text
};
Result<PgShapedRun> pg_run_shaped(db::PgLive::Session& session, const std::string& schema,
                                  const std::string& table, const std::vector<db::PgParam>& params,
                                  const PgShapedTexts& texts_for);

// SQLite, from PRAGMA table_xinfo and foreign_key_list of `schema` (with none, the first table
// of that name SQLite finds), generated columns included and marked: not editable when
// generated, a primary-key column or in a view. The error is SQLite's message.
Result<std::vector<ColumnInfo>> sqlite_page_columns(db::SqliteConnection& connection,
                                                    std::string_view schema,
                                                    const std::string& table, bool is_view);

// MySQL/MariaDB, in ordinal order, with their keys, defaults and generated flags; two
// statements, each on a session of the pool. Errors pass the database-command rule.
Result<std::vector<ColumnInfo>> mysql_load_columns(db::MySqlLive& live, const std::string& schema,
                                                   const std::string& table);

// The type names of a page's columns, from the session's cache. The page casts every type the
// converter does not know to text, so this is asked only for the odd extension type.
db::PgTypeName pg_session_type_names(db::PgLive::Session& session);

// Room for the JSON text of a page's rows, guessed from its shape, so that the reply is
// allocated once.
std::size_t guess_rows_bytes(std::int64_t rows, std::size_t columns);

}  // namespace marovent::db
