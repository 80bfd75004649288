#pragma once

#include <string>
#include <vector>

#include "drivers/sqlite/connection.hpp"
#include "models/object_params/shared_fields.hpp"
#include "util/result.hpp"

namespace marovent::db {

// A row of sqlite_master.
struct SqliteSchemaObject {
  std::string type;  // "index", "trigger", "view"
  std::string name;
  std::string tbl_name;
  std::string sql;
};

// An index of the table other than its primary key's, with its named key columns.
struct SqliteTableIndex {
  std::string name;
  bool is_constraint = false;  // made by a UNIQUE constraint of the table's statement
  bool unique = false;
  std::vector<std::string> columns;
};

// What a rebuild of one table must carry over or refuses on, read from the catalog.
struct SqliteTableFacts {
  // Parts of the table's definition that no column list expresses, in a fixed order: each
  // makes a rebuild lose something, so a rebuild is refused while any is there.
  std::vector<std::string> uncarried;
  std::vector<SqliteTableIndex> indexes;
  std::vector<ForeignKeyFields> foreign_keys;  // the table's own, in their declared order
  std::vector<SqliteSchemaObject> own;         // its indexes with a statement, its triggers
  // Views and other objects' triggers whose statement may name the table, or a view among
  // them: they are dropped before the rebuild and written again after it.
  std::vector<SqliteSchemaObject> dependents;
};

// The facts of table `table` (plain name) in the main schema. A table that does not exist has
// none. Only reads.
Result<SqliteTableFacts> sqlite_table_facts(SqliteConnection& db, const std::string& table);

// "table definition uses {X}, which a rebuild cannot carry over"
std::string uncarried_text(const std::string& what);

}  // namespace marovent::db
