#pragma once

#include <string_view>

namespace marovent::db {

// The columns of a table page, $1 the schema and $2 the table, in ordinal order, ten fields:
// column_name, data_type (the udt_name of user-defined types), is_nullable ("YES"/"NO"),
// is_pk, is_fk, foreign_table_name, foreign_column_name, column_default, attgenerated and
// attidentity (as text, "" when not set). Each column comes once: a column of a composite
// foreign key is paired with the referenced column at its own position in the key, and of two
// foreign keys on one column the one whose name sorts first is taken.
std::string_view pg_grid_columns_query();

}  // namespace marovent::db
