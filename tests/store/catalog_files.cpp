#include "catalog_files.hpp"

#include <algorithm>

namespace marovent::test_support {

std::vector<std::string> schema_of(const fs::path& catalog) {
  auto db = open_sqlite(catalog);
  std::vector<std::string> lines;
  auto add = [&](const std::string& prefix, const std::vector<std::string>& values) {
    for (const auto& value : values) lines.push_back(prefix + value);
  };
  for (const auto& table : rows(db,
                                "SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                "name NOT LIKE 'sqlite_%' ORDER BY name")) {
    // A table created as queries (id TEXT PRIMARY KEY) gives the line "queries column
    // id|TEXT|0|NULL|1".
    add(table + " column ",
        rows(db, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('" + table +
                     "')"));
    add(table + " foreign key ",
        rows(db,
             "SELECT \"table\", \"from\", \"to\", on_update, on_delete FROM "
             "pragma_foreign_key_list('" +
                 table + "')"));
    add(table + " index ",
        rows(db,
             "SELECT name, \"unique\", origin, partial FROM pragma_index_list('" + table + "')"));
    // ALTER TABLE ADD COLUMN rewrites the stored statement, so this table's text depends on its
    // upgrade path.
    if (table != "connections") {
      add(table + " sql ",
          rows(db,
               "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '" + table + "'"));
    }
  }
  // Indexes that SQLite makes itself for keys have no statement text.
  add("index sql ", rows(db,
                         "SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS "
                         "NOT NULL"));
  std::ranges::sort(lines);
  return lines;
}

}  // namespace marovent::test_support
