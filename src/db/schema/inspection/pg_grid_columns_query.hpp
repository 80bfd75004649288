#pragma once

#include <string_view>

namespace marovent::db {

// The columns of a table page, $1 the schema and $2 the table, as the information schema
// shows them (the same types, defaults and privilege rules) but read from pg_catalog, in no
// order: attnum, column_name, data_type (the udt_name of user-defined types), not_null, is_pk,
// column_default, attgenerated and attidentity (as text, "" when not set), is_view (a view or
// a materialized view, neither written to through the grid), the
// foreign key's name, referenced table and referenced column (NULL without one), and
// has_children: whether the relation is partitioned or others inherit from it, so that its rows
// lie in several tables. A column of a
// composite foreign key is paired with the referenced column at its own position in the key; a
// column in several foreign keys comes once for each.
std::string_view pg_grid_columns_query();

// One boolean, $1 the schema and $2 the table: whether information_schema.tables shows the
// relation as a view, or it is a materialized view.
std::string_view pg_view_test_query();

}  // namespace marovent::db
