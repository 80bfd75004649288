#pragma once

#include <string_view>

#include "drivers/sqlite/connection.hpp"
#include "models/schema_graph.hpp"
#include "util/result.hpp"

namespace marovent::db {

// The label of a foreign key, seen from the column that holds it: "N:M" from a junction table
// (one whose primary key is made only of foreign-key columns), else "1:1" or "0..1:0..1" from a
// key or unique column, else "1:N" or "0..N", the second of each pair for a nullable column.
const char* infer_cardinality(bool is_pk, bool is_unique, bool is_nullable, bool is_junction);

// A table whose primary key is made only of foreign-key columns; every key starting in it is
// "N:M", also one from a column outside the primary key.
bool is_junction(const TableNode& node);

// The graph of an SQLite database, whose one schema is "main": the tables of `page`.
Result<SchemaGraph> build_sqlite_schema_graph(SqliteConnection& connection, std::string_view schema,
                                              const GraphPage& page = {});

}  // namespace marovent::db
