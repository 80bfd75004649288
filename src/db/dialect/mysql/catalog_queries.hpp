#pragma once

#include <string_view>

namespace marovent::db {

// A table's columns in ordinal order: column_name, data_type, is_nullable, column_key,
// column_default, extra. Placeholders: the schema, then the table.
std::string_view mysql_columns_query();

// The table's foreign-key columns: column_name, referenced_table_schema, referenced_table_name,
// referenced_column_name, in no particular order. Placeholders: the schema, then the table.
std::string_view mysql_fk_query();

}  // namespace marovent::db
