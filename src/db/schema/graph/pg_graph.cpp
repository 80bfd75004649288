/*
 * Reads a PostgreSQL schema's tables, views and columns with one catalog query and turns the rows
 * into a graph of tables linked by foreign keys. build_pg_schema_graph runs the query for one page
 * of tables and decodes the result to JSON; parse_pg_schema_rows builds the graph from those rows
 * without touching the database. It first collects the tables, columns and relationships, then
 * works out each cardinality, which needs complete tables, and sorts last. Cells are read by
 * position, so the SELECT list and Column must change together.
 */
#include "db/schema/graph/pg_graph.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "db/live/cells/pg_cells.hpp"
#include "db/schema/graph/sqlite_graph.hpp"
#include "drivers/common/error_text.hpp"

namespace marovent::db {
namespace {

// One row per column of the tables, views and partitioned tables of the schema ($1), by table
// name and column number: those named after $2 (all when NULL), at most $3 of them (all when
// NULL). A name compares byte by byte, as the graph orders its tables.
std::string_view pg_schema_graph_query() {
  // Each column of a foreign key is paired with the referenced column at its own position in
  // the key; of two foreign keys on one column, the one whose name sorts first is drawn.
  return R"(WITH page AS (
    SELECT c.oid
    FROM pg_catalog.pg_class c
    JOIN pg_catalog.pg_namespace n ON c.relnamespace = n.oid
    WHERE n.nspname = $1
        AND c.relkind IN ('r', 'v', 'p')
        AND ($2::pg_catalog.name IS NULL OR c.relname > $2::pg_catalog.name)
    ORDER BY c.relname
    LIMIT $3::bigint
)
SELECT
    c.relname AS table_name,
    n.nspname AS table_schema,
    CASE WHEN c.relkind = 'v' THEN 'VIEW' ELSE 'BASE TABLE' END AS table_type,
    a.attname AS column_name,
    pg_catalog.format_type(a.atttypid, a.atttypmod) AS data_type,
    NOT a.attnotnull AS is_nullable,
    a.attnum AS ordinal_position,
    COALESCE(pk.is_pk, false) AS is_pk,
    COALESCE(fk.is_fk, false) AS is_fk,
    fk.foreign_table_schema,
    fk.foreign_table_name,
    fk.foreign_column_name,
    COALESCE(uq.is_unique, false) AS is_unique
FROM page
JOIN pg_catalog.pg_class c ON c.oid = page.oid
JOIN pg_catalog.pg_namespace n ON c.relnamespace = n.oid
JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid
LEFT JOIN LATERAL (
    SELECT true AS is_pk
    FROM pg_catalog.pg_constraint pk2
    WHERE pk2.conrelid = c.oid AND pk2.contype = 'p' AND a.attnum = ANY(pk2.conkey)
    LIMIT 1
) pk ON true
LEFT JOIN LATERAL (
    SELECT true AS is_fk,
           ref_n.nspname AS foreign_table_schema,
           ref_c.relname AS foreign_table_name,
           ref_a.attname AS foreign_column_name
    FROM pg_catalog.pg_constraint fk2
    CROSS JOIN LATERAL unnest(fk2.conkey, fk2.confkey) AS key_pair(attnum, ref_attnum)
    JOIN pg_catalog.pg_class ref_c ON fk2.confrelid = ref_c.oid
    JOIN pg_catalog.pg_namespace ref_n ON ref_c.relnamespace = ref_n.oid
    JOIN pg_catalog.pg_attribute ref_a
        ON ref_a.attrelid = ref_c.oid AND ref_a.attnum = key_pair.ref_attnum
    WHERE fk2.conrelid = c.oid AND fk2.contype = 'f'
      AND key_pair.attnum = a.attnum
    ORDER BY fk2.conname
    LIMIT 1
) fk ON true
LEFT JOIN LATERAL (
    SELECT true AS is_unique
    FROM pg_catalog.pg_constraint uq2
    WHERE uq2.conrelid = c.oid AND uq2.contype = 'u' AND a.attnum = ANY(uq2.conkey)
    LIMIT 1
) uq ON true
WHERE a.attnum > 0
    AND NOT a.attisdropped
ORDER BY c.relname, a.attnum)";
}

// The query's columns by position.
enum Column {
  // Position 6, ordinal_position, is left out because the parser doesn't read it: columns keep the
  // order in which their rows arrive, which the query sorts by attnum.
  kTableName = 0,
  kTableSchema = 1,
  kTableType = 2,
  kColumnName = 3,
  kDataType = 4,
  kIsNullable = 5,
  kIsPk = 7,
  kIsFk = 8,
  kForeignSchema = 9,
  kForeignTable = 10,
  kForeignColumn = 11,
  kIsUnique = 12,
};

const Json& cell(const Json& row, int column) {
  // A static null lets the function return a reference even for a short row or one that is not an
  // array, so the readers below fall back to their defaults instead of throwing.
  static const Json null;
  if (!row.is_array() || static_cast<std::size_t>(column) >= row.size()) return null;
  return row[static_cast<std::size_t>(column)];
}

std::string text_or_empty(const Json& row, int column) {
  const Json& v = cell(row, column);
  return v.is_string() ? v.get<std::string>() : std::string();
}

// Keeps a NULL apart from an empty text, which text_or_empty does not; the foreign-key cells are
// NULL for a column without a key.
std::optional<std::string> text_if_present(const Json& row, int column) {
  const Json& v = cell(row, column);
  if (!v.is_string()) return std::nullopt;
  return v.get<std::string>();
}

bool flag(const Json& row, int column) {
  const Json& v = cell(row, column);
  // Only a JSON true counts. A text such as "t" or the number 1 reads as false, so the decoders
  // must deliver real booleans.
  return v.is_boolean() && v.get<bool>();
}

// A (schema, table) pair as one key; NUL cannot occur in a PostgreSQL name.
std::string table_key(const std::string& schema, const std::string& table) {
  // Without the separator, ("ab", "c") and ("a", "bc") would share the key "abc" and their columns
  // would land in one node.
  std::string key = schema;
  key += '\0';
  key += table;
  return key;
}

}  // namespace

SchemaGraph parse_pg_schema_rows(const Json& rows) {
  SchemaGraph graph;
  // Holds indexes, not pointers, because graph.tables may move its nodes as it grows.
  std::unordered_map<std::string, std::size_t> nodes;  // table_key → index in graph.tables
  if (!rows.is_array()) return graph;

  for (const Json& row : rows) {
    GraphColumn column;
    column.name = text_or_empty(row, kColumnName);
    column.data_type = text_or_empty(row, kDataType);
    column.is_pk = flag(row, kIsPk);
    column.is_fk = flag(row, kIsFk);
    // The query's is_unique covers UNIQUE constraints alone, so a primary-key column gets its
    // uniqueness here.
    column.is_unique = flag(row, kIsUnique) || column.is_pk;
    column.is_nullable = flag(row, kIsNullable);
    auto ref_schema = text_if_present(row, kForeignSchema);
    auto ref_table = text_if_present(row, kForeignTable);
    auto ref_column = text_if_present(row, kForeignColumn);
    if (column.is_fk && ref_schema && ref_table && ref_column)
      column.fk_ref = std::array{*ref_schema, *ref_table, *ref_column};

    std::string schema = text_or_empty(row, kTableSchema);
    std::string table = text_or_empty(row, kTableName);
    // The size before the push is the index the new node will get: the third table is stored under
    // 2. For a table already known, try_emplace keeps the old index and ignores the size.
    auto [entry, added] = nodes.try_emplace(table_key(schema, table), graph.tables.size());
    if (added) graph.tables.push_back(TableNode{table, schema, text_or_empty(row, kTableType), {}});
    // One relationship per column, so a foreign key over two columns gives two. This must come
    // before the push below, which moves `column` and its name away. The cardinality stays ""
    // until the second pass.
    if (column.fk_ref)
      graph.relationships.push_back(Relationship{schema, table, column.name, (*column.fk_ref)[0],
                                                 (*column.fk_ref)[1], (*column.fk_ref)[2], ""});
    graph.tables[entry->second].columns.push_back(std::move(column));
  }

  // Judged once per table, and only now that every row is read, since a node in the loop above may
  // still lack columns. The positions match graph.tables.
  std::vector<bool> junctions;
  junctions.reserve(graph.tables.size());
  for (const auto& node : graph.tables) junctions.push_back(is_junction(node));

  for (auto& relationship : graph.relationships) {
    // These defaults stand if the source table or column is not found.
    bool pk_or_unique = false;
    bool nullable = false;
    bool junction = false;
    auto entry = nodes.find(table_key(relationship.source_schema, relationship.source_table));
    if (entry != nodes.end()) {
      const auto& node = graph.tables[entry->second];
      junction = junctions[entry->second];
      auto column = std::find_if(node.columns.begin(), node.columns.end(), [&](const auto& c) {
        return c.name == relationship.source_column;
      });
      if (column != node.columns.end()) {
        pk_or_unique = column->is_pk || column->is_unique;
        nullable = column->is_nullable;
      }
    }
    relationship.cardinality = infer_cardinality(pk_or_unique, pk_or_unique, nullable, junction);
  }

  // Must stay after the cardinality pass: sorting moves the nodes, and the indexes in `nodes` and
  // `junctions` would then point at the wrong tables. Tables of the same name in different schemas
  // keep the order of their rows.
  std::stable_sort(graph.tables.begin(), graph.tables.end(),
                   [](const auto& a, const auto& b) { return a.name < b.name; });
  return graph;
}

Result<SchemaGraph> build_pg_schema_graph(PgLive::Session& session, std::string_view schema,
                                          const GraphPage& page) {
  // The limit goes as text, which the query casts to bigint. It counts tables, not rows: a limit
  // of 2 brings two tables with all their columns, so a page doesn't cut a table in half.
  PgParam limit;
  if (page.limit) limit = std::to_string(*page.limit);
  auto rows =
      pg_exec(session.conn(), pg_schema_graph_query(), {std::string(schema), page.after, limit});
  // Only the query's own failure is reported here. A schema that doesn't exist matches no rows and
  // gives an empty graph, not an error.
  if (!rows) return fail(sanitize_error(rows.error()));
  auto decoders = pg_cell_decoders(session, rows->get());
  return parse_pg_schema_rows(pg_rows_to_values(rows->get(), decoders));
}

}  // namespace marovent::db
