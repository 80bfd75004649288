#pragma once

#include <string>
#include <vector>

#include "db/schema/objects/build_ddl.hpp"
#include "models/object_params/table_params.hpp"
#include "util/result.hpp"

namespace marovent::db::object_crud {

// One column's definition: quoted name, trimmed type, then UNIQUE, NOT NULL and DEFAULT as
// given. The primary key is the table's own clause, not the column's.
Result<std::string> col_def(const TableColumn& column);

// The one CREATE TABLE statement: columns, primary key, then foreign keys, one per line.
Result<std::string> table_ddl(const std::string& qualified, const TableCreate& create);

// The ALTER TABLE statements that take a table from `old_columns` to `columns`: renames (a
// column at the same place with the same type, nullability and default under a new name),
// additions, changes of type, default and nullability, then drops.
Result<Statements> table_diff(const std::string& qualified, const std::vector<TableColumn>& columns,
                              const std::vector<TableColumn>& old_columns);

// The statements of one table request.
Result<Statements> table_statements(const TableParams& params);

}  // namespace marovent::db::object_crud
