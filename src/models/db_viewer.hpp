#pragma once

#include <optional>
#include <string>
#include <utility>

#include "util/json.hpp"

namespace marovent {

// The table a PostgreSQL partition belongs to, and the bound it holds there.
struct PartitionParent {
  std::string schema;
  std::string name;
  std::string bound;  // "FOR VALUES …" or "DEFAULT", as the server writes it
};

// One listed table or view.
struct TableInfo {
  std::string name;
  std::string schema;  // schema (PostgreSQL), database (MySQL) or "main" (SQLite)
  // "BASE TABLE"/"VIEW"/"MATERIALIZED VIEW" (PostgreSQL), "TABLE"/"VIEW" (MySQL), or
  // sqlite_master's type in upper case
  std::string table_type;
  bool partitioned = false;  // a PostgreSQL table whose rows lie in partitions
  std::optional<PartitionParent> partition_of = std::nullopt;  // a PostgreSQL partition's table
};

Json to_json(const TableInfo& table);

// One column of a table or of a result set.
struct ColumnInfo {
  std::string name;
  std::string data_type;
  bool is_nullable = false;
  bool is_pk = false;
  bool is_fk = false;
  std::optional<std::pair<std::string, std::string>> fk_ref;  // referenced (table, column)
  std::optional<std::string> default_value;
  bool editable = false;
  bool is_generated = false;
  bool operator==(const ColumnInfo&) const = default;
};

Json to_json(const ColumnInfo& column);

}  // namespace marovent
