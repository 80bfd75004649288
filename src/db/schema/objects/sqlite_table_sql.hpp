#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/schema/objects/sqlite_table_facts.hpp"
#include "models/object_params/shared_fields.hpp"
#include "models/object_params/sqlite_column.hpp"
#include "util/result.hpp"

namespace marovent::db {

using SqliteStatements = std::vector<std::string>;

inline constexpr const char* kSqliteAutoincrementRefused =
    "rebuild is not supported for AUTOINCREMENT tables in v0.7.8 (rowid counter would be lost)";

// A column type as written in a statement: not blank, and without ";", "--" or "/*".
Result<void> validate_type_fragment(std::string_view type);

// The CREATE TABLE statement of a new table: its columns, then the primary key over the key
// columns (unless an INTEGER key is AUTOINCREMENT), then the foreign keys.
Result<std::string> sqlite_create_table_sql(const std::string& table,
                                            const std::vector<SqliteColumn>& columns,
                                            const std::vector<ForeignKeyFields>& foreign_keys);

// What a table's change is made of besides the two column lists: what the table carries, and
// the foreign keys the request adds.
struct SqliteTableChange {
  const SqliteTableFacts& facts;
  const std::vector<ForeignKeyFields>& added_keys;
};

// The statements that take table `table` from `live` to `columns`: one RENAME COLUMN when a
// single column changed only its name, one ADD COLUMN when one column was appended, and
// otherwise the rebuild. More than one statement exactly when it rebuilds.
Result<SqliteStatements> sqlite_column_diff_sql(const std::string& table,
                                                const std::vector<SqliteColumn>& live,
                                                const std::vector<SqliteColumn>& columns,
                                                const SqliteTableChange& change);

// The one script that rebuilds the table with `columns`: views and triggers that may read it
// are dropped, the new table is made with the table's UNIQUE constraints and foreign keys and
// filled with the values of the columns both lists hold, the old table is replaced by it, and
// its indexes, triggers and the dropped objects are written again, each view checked to still
// read. To be run as one batch with foreign keys off (the change execution does).
Result<SqliteStatements> sqlite_rebuild_script(const std::string& table,
                                               const std::vector<SqliteColumn>& live,
                                               const std::vector<SqliteColumn>& columns,
                                               const SqliteTableChange& change);

// The AUTOINCREMENT refusal, when a live column is the table's AUTOINCREMENT key.
std::optional<std::string> sqlite_rebuild_refusal(const std::vector<SqliteColumn>& live);

// Every reason the table cannot be rebuilt, in the order a rebuild checks them.
std::vector<std::string> sqlite_rebuild_obstacles(const std::vector<SqliteColumn>& live,
                                                  const SqliteTableFacts& facts);

}  // namespace marovent::db
