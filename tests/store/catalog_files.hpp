#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/scratch_dir.hpp"
#include "../support/source_tree.hpp"
#include "drivers/sqlite/connection.hpp"

namespace marovent::test_support {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline db::SqliteConnection open_sqlite(const fs::path& path) {
  auto db = db::SqliteConnection::open(path.string(), db::sqlite_read_write_create_flags());
  if (!db) throw std::runtime_error(db.error());
  return std::move(*db);
}

// Builds a catalog the way an older build left it, from scripts under fixtures/catalogs.
inline void build_catalog(const fs::path& path, std::vector<const char*> scripts) {
  auto db = open_sqlite(path);
  for (const char* script : scripts) {
    auto sql = read_file(fs::path(marovent::test_support::fixtures_dir()) / "catalogs" / script);
    ASSERT_FALSE(sql.empty()) << script;
    auto done = db.execute(sql);
    ASSERT_TRUE(done) << script << ": " << done.error();
  }
}

// Every row of a query, each as its values joined by '|', NULL shown as "NULL".
inline std::vector<std::string> rows(db::SqliteConnection& db, const std::string& sql) {
  auto statement = db.prepare(sql);
  if (!statement) throw std::runtime_error(statement.error());
  std::vector<std::string> out;
  for (;;) {
    auto row = statement->step();
    if (!row) throw std::runtime_error(row.error());
    if (!*row) break;
    std::string line;
    for (int c = 0; c < statement->column_count(); ++c) {
      if (c) line += '|';
      line += statement->column_as_text(c).value_or("NULL");
    }
    out.push_back(line);
  }
  return out;
}

inline std::vector<std::string> rows(const fs::path& catalog, const std::string& sql) {
  auto db = open_sqlite(catalog);
  return rows(db, sql);
}

// The catalog's shape as sorted lines: every table's columns (name, type, not null, default,
// key), foreign keys and indexes, and the statement text of each table whose columns all come
// from its CREATE statement. Column order is left out: older catalogs got some columns appended.
inline std::vector<std::string> schema_of(const fs::path& catalog) {
  auto db = open_sqlite(catalog);
  std::vector<std::string> lines;
  auto add = [&](const std::string& prefix, const std::vector<std::string>& values) {
    for (const auto& value : values) lines.push_back(prefix + value);
  };
  for (const auto& table : rows(db,
                                "SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                "name NOT LIKE 'sqlite_%' ORDER BY name")) {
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
    if (table != "connections") {
      add(table + " sql ",
          rows(db,
               "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '" + table + "'"));
    }
  }
  add("index sql ", rows(db,
                         "SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS "
                         "NOT NULL"));
  std::ranges::sort(lines);
  return lines;
}

}  // namespace marovent::test_support
