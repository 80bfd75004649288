#include <fmt/format.h>

#include <sqlite3.h>

#include <cstdint>
#include <unordered_map>
#include <utility>

#include "db/dialect/sql_quote.hpp"
#include "db/dialect/sqlite_names.hpp"
#include "db/schema/graph/sqlite_graph.hpp"
#include "util/ascii.hpp"

namespace marovent::db {
namespace {

// The page's tables: named after ?1 (all when NULL), at most ?2 of them (all when negative).
// The names compare byte by byte, as the graph orders its tables.
std::string tables_query() {
  return fmt::format(
      "SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') AND {} "
      "AND (?1 IS NULL OR name > ?1 COLLATE BINARY) ORDER BY name COLLATE BINARY LIMIT ?2",
      db::kSqliteUserObjects);
}

// A PRAGMA of the main schema for one table, the name as a string literal.
std::string table_pragma(std::string_view pragma, std::string_view table) {
  return fmt::format("PRAGMA main.{}({})", pragma, db::sql_string_literal(table));
}

std::optional<bool> integer_flag(const db::SqliteStatement& stmt, int column) {
  if (stmt.column_type(column) != SQLITE_INTEGER) return std::nullopt;
  return stmt.column_int64(column) != 0;
}

struct TableColumn {
  std::string name;
  std::string declared_type;
  bool not_null;
  bool pk;
};

// The columns as a page lists them: table_xinfo rather than table_info, which leaves generated
// columns out. Its last field tells a generated column (2 virtual, 3 stored) from a plain one
// (0) and a virtual table's hidden one (1), which "*" leaves out and so does the graph.
Result<std::vector<TableColumn>> table_columns(db::SqliteConnection& connection,
                                               std::string_view table) {
  auto stmt = connection.prepare(table_pragma("table_xinfo", table));
  if (!stmt) return fail(stmt.error());
  constexpr std::int64_t kVirtualTableHidden = 1;
  std::vector<TableColumn> columns;
  for (;;) {
    auto row = stmt->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    auto name = stmt->column_text(1);
    auto type = stmt->column_text(2);
    auto not_null = integer_flag(*stmt, 3);
    auto pk = integer_flag(*stmt, 5);
    if (!name || !type || !not_null || !pk || stmt->column_type(6) != SQLITE_INTEGER) continue;
    if (stmt->column_int64(6) == kVirtualTableHidden) continue;
    columns.push_back({std::move(*name), std::move(*type), *not_null, *pk});
  }
  return columns;
}

using ReferencesByColumn = std::unordered_map<std::string, std::pair<std::string, std::string>>;

// Local column → (referenced table, referenced column); the last row for a column wins. A table
// whose list cannot be read is drawn without foreign keys.
ReferencesByColumn foreign_keys(db::SqliteConnection& connection, std::string_view table) {
  ReferencesByColumn keys;
  auto stmt = connection.prepare(table_pragma("foreign_key_list", table));
  if (!stmt) return keys;
  for (;;) {
    auto row = stmt->step();
    if (!row || !*row) break;
    auto referenced_table = stmt->column_text(2);
    auto from = stmt->column_text(3);
    auto to = stmt->column_text(4);  // NULL for REFERENCES t without a column list
    if (!referenced_table || !from || !to) continue;
    keys[*from] = {std::move(*referenced_table), std::move(*to)};
  }
  return keys;
}

}  // namespace

Result<SchemaGraph> build_sqlite_schema_graph(db::SqliteConnection& connection,
                                              std::string_view schema, const GraphPage& page) {
  if (schema != "main")
    return fail(fmt::format("SQLite only supports schema 'main', got: {}", schema));

  std::vector<std::pair<std::string, std::string>> tables;  // (name, type)
  {
    auto stmt = connection.prepare(tables_query());
    if (!stmt) return fail(stmt.error());
    if (auto bound = stmt->bind(1, page.after); !bound) return fail(bound.error());
    if (auto bound = stmt->bind(2, page.limit.value_or(-1)); !bound) return fail(bound.error());
    for (;;) {
      auto row = stmt->step();
      if (!row) return fail(row.error());
      if (!*row) break;
      auto name = stmt->column_text(0);
      auto type = stmt->column_text(1);
      if (name && type) tables.emplace_back(std::move(*name), std::move(*type));
    }
  }

  SchemaGraph graph;
  for (auto& [table, type] : tables) {
    auto columns = table_columns(connection, table);
    if (!columns) return fail(columns.error());
    auto keys = foreign_keys(connection, table);
    TableNode node{table, "main", ascii_upper(type), {}};
    const auto first_key = graph.relationships.size();
    for (auto& c : *columns) {
      GraphColumn column;
      column.name = c.name;
      column.data_type = c.declared_type.empty() ? "TEXT" : c.declared_type;
      column.is_pk = c.pk;
      column.is_unique = c.pk;
      column.is_nullable = !c.not_null;
      if (auto key = keys.find(c.name); key != keys.end()) {
        column.is_fk = true;
        column.fk_ref = std::array<std::string, 3>{"main", key->second.first, key->second.second};
        graph.relationships.push_back(
            Relationship{"main", table, c.name, "main", key->second.first, key->second.second,
                         infer_cardinality(c.pk, false, !c.not_null, false)});
      }
      node.columns.push_back(std::move(column));
    }
    // A junction table is only known once all its columns are read.
    if (is_junction(node)) {
      for (auto i = first_key; i < graph.relationships.size(); ++i)
        graph.relationships[i].cardinality = infer_cardinality(false, false, false, true);
    }
    graph.tables.push_back(std::move(node));
  }
  return graph;
}

const char* infer_cardinality(bool is_pk, bool is_unique, bool is_nullable, bool is_junction) {
  if (is_junction) return "N:M";
  if (is_pk || is_unique) return is_nullable ? "0..1:0..1" : "1:1";
  return is_nullable ? "0..N" : "1:N";
}

bool is_junction(const TableNode& node) {
  bool has_pk = false;
  for (const auto& column : node.columns) {
    if (!column.is_pk) continue;
    if (!column.is_fk) return false;
    has_pk = true;
  }
  return has_pk;
}

}  // namespace marovent::db
