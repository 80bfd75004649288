#pragma once

#include <string_view>

namespace marovent::db {

// A table's columns in ordinal order, $1 the schema and $2 the table, in twelve columns:
// column_name, data_type (the udt_name of user-defined types), is_nullable,
// character_maximum_length, numeric_precision, numeric_scale, column_default, ordinal_position,
// constraint_type ("PRIMARY KEY" or NULL), foreign_table_schema, foreign_table_name,
// foreign_column_name. Each column comes once: a column of a composite foreign key is paired
// with the referenced column at its own position in the key, and of two foreign keys on one
// column the one whose name sorts first is taken.
std::string_view pg_columns_query();

// The foreign keys defined on a table, $1 the schema and $2 the table: constraint name and its
// definition as the server renders it, in no particular order.
std::string_view pg_table_fk_out_query();

}  // namespace marovent::db
