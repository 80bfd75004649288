#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/json.hpp"

namespace marovent {

// One column of a graph node.
struct GraphColumn {
  std::string name;
  std::string data_type;
  bool is_pk = false;
  bool is_fk = false;
  bool is_unique = false;  // true for every primary-key column too
  bool is_nullable = false;
  // The referenced schema, table and column; present exactly when is_fk is true.
  std::optional<std::array<std::string, 3>> fk_ref;
};

// A table or view of the schema.
struct TableNode {
  std::string name;
  std::string schema;
  std::string table_type;  // "BASE TABLE" or "VIEW" (PostgreSQL), "TABLE" or "VIEW" (SQLite)
  std::vector<GraphColumn> columns;
};

// A foreign key from one column, seen from the column that holds it.
struct Relationship {
  std::string source_schema;
  std::string source_table;
  std::string source_column;
  std::string target_schema;
  std::string target_table;
  std::string target_column;
  std::string cardinality;  // "N:M", "1:1", "0..1:0..1", "1:N" or "0..N"
};

struct SchemaGraph {
  std::vector<TableNode> tables;
  std::vector<Relationship> relationships;
};

// Which of a schema's tables a graph holds, in the order the graph lists them (by name, byte
// by byte): those after `after` (all when absent), at most `limit` of them (all when absent).
// A large schema is taken a page at a time, so that no one reply holds the page for long.
struct GraphPage {
  std::optional<std::string> after;
  std::optional<std::int64_t> limit;
};

Json to_json(const GraphColumn& column);
Json to_json(const TableNode& node);
Json to_json(const Relationship& relationship);
Json to_json(const SchemaGraph& graph);

}  // namespace marovent
