#include "db/schema/objects/sqlite_table_facts.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <set>

#include <fmt/format.h>

#include "db/dialect/sql_quote.hpp"
#include "db/schema/objects/sql_words.hpp"
#include "util/ascii.hpp"

namespace marovent::db {
namespace {

// NULL reads as "", so a reader that must tell the two apart asks is_null first.
std::string text_or_empty(const SqliteStatement& row, int column) {
  return row.column_as_text(column).value_or("");
}

// Runs a statement and hands each row to `read`.
template <class Read>
Result<void> each_sqlite_row(SqliteConnection& db, const std::string& sql, Read&& read) {
  auto statement = db.prepare(sql);
  if (!statement) return fail(std::move(statement.error()));
  while (true) {
    auto row = statement->step();
    // A step gives an error, false after the last row, or true with a row ready. `read` sees the
    // live statement, so it must copy what it needs before the next step.
    if (!row) return fail(std::move(row.error()));
    if (!*row) return {};
    read(*statement);
  }
}

std::string pragma(std::string_view name, const std::string& argument) {
  // The argument is written as a string literal, so a name with spaces or quotes stays one
  // argument. Naming "main" keeps a temporary table of the same name from being read instead.
  return fmt::format("PRAGMA \"main\".{}({})", name, sql_string_literal(argument));
}

// The definition's parts that a column list leaves out: the kind of table, generated
// columns, and the clauses that only its statement holds.
Result<std::vector<std::string>> uncarried_parts(SqliteConnection& db, const std::string& table,
                                                 const std::string& sql) {
  std::vector<std::string> out;
  bool is_virtual = false, without_rowid = false, strict = false, generated = false;
  auto listed = each_sqlite_row(db, pragma("table_list", table), [&](const SqliteStatement& row) {
    is_virtual = is_virtual || text_or_empty(row, 2) == "virtual";
    without_rowid = without_rowid || row.column_int64(4) != 0;
    strict = strict || row.column_int64(5) != 0;
  });
  if (!listed) return fail(std::move(listed.error()));
  auto columns = each_sqlite_row(db, pragma("table_xinfo", table), [&](const SqliteStatement& row) {
    auto hidden = row.column_int64(6);
    // 2 is a virtual generated column and 3 a stored one; 1, a hidden column of a virtual table,
    // does not count.
    generated = generated || hidden == 2 || hidden == 3;
  });
  if (!columns) return fail(std::move(columns.error()));

  auto words = sql_keywords(sql);
  auto has = [&](std::string_view word) { return std::ranges::find(words, word) != words.end(); };
  // The two words must follow each other, so ON DELETE is not taken for ON CONFLICT.
  auto has_pair = [&](std::string_view first, std::string_view second) {
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
      if (words[i] == first && words[i + 1] == second) return true;
    return false;
  };
  if (is_virtual) out.emplace_back("VIRTUAL TABLE");
  if (generated) out.emplace_back("generated columns");
  // The keyword search errs towards refusing: an unquoted column named strict counts as the clause
  // too, while a quoted or commented one does not.
  if (strict || has("STRICT")) out.emplace_back("STRICT");
  if (without_rowid || has_pair("WITHOUT", "ROWID")) out.emplace_back("WITHOUT ROWID");
  for (const char* word : {"CHECK", "COLLATE", "DEFERRABLE"})
    if (has(word)) out.emplace_back(word);
  if (has_pair("ON", "CONFLICT")) out.emplace_back("ON CONFLICT");
  return out;
}

Result<std::vector<SqliteTableIndex>> table_indexes(SqliteConnection& db,
                                                    const std::string& table) {
  std::vector<SqliteTableIndex> out;
  auto listed = each_sqlite_row(db, pragma("index_list", table), [&](const SqliteStatement& row) {
    std::string origin = text_or_empty(row, 3);
    // The primary key's index is made again by the new table's PRIMARY KEY clause, so it is not
    // listed. Origin "u" marks an index made by a UNIQUE constraint, which has no statement of its
    // own.
    if (origin == "pk") return;
    out.push_back({text_or_empty(row, 1), origin == "u", row.column_int64(2) != 0, {}});
  });
  if (!listed) return fail(std::move(listed.error()));
  // Listed newest first; kept in the order they were made.
  std::ranges::reverse(out);
  for (auto& index : out) {
    auto keys =
        each_sqlite_row(db, pragma("index_info", index.name), [&](const SqliteStatement& row) {
          if (!row.is_null(2)) index.columns.push_back(text_or_empty(row, 2));
        });
    if (!keys) return fail(std::move(keys.error()));
  }
  return out;
}

std::optional<std::string> action_unless_default(const SqliteStatement& row, int column) {
  std::string action = text_or_empty(row, column);
  // NO ACTION is SQLite's default, so it is recorded as no action at all.
  if (action.empty() || action == "NO ACTION") return std::nullopt;
  return action;
}

Result<std::vector<ForeignKeyFields>> table_foreign_keys(SqliteConnection& db,
                                                         const std::string& table) {
  std::map<std::int64_t, ForeignKeyFields> by_id;
  auto listed =
      each_sqlite_row(db, pragma("foreign_key_list", table), [&](const SqliteStatement& row) {
        ForeignKeyFields& key = by_id[row.column_int64(0)];
        key.ref_schema = "main";
        key.ref_table = text_or_empty(row, 2);
        key.columns.push_back(text_or_empty(row, 3));
        // A key that names no parent columns refers to the parent's primary key.
        if (!row.is_null(4)) key.ref_columns.push_back(text_or_empty(row, 4));
        key.on_update = action_unless_default(row, 5);
        key.on_delete = action_unless_default(row, 6);
      });
  if (!listed) return fail(std::move(listed.error()));
  // Numbered from the last declared.
  std::vector<ForeignKeyFields> out;
  // With three keys, ids 2, 1 and 0 are the first, second and third declared, so walking the map
  // backwards restores that order.
  for (auto it = by_id.rbegin(); it != by_id.rend(); ++it) out.push_back(std::move(it->second));
  return out;
}

bool same_name(std::string_view a, std::string_view b) {
  return ascii_iequals(a, b);
}

// The views that may read the table, directly or through one another, and the triggers of
// other objects whose statements may name any of these; each view's own triggers with it.
std::vector<SqliteSchemaObject> dependents_of(const std::string& table,
                                              std::vector<SqliteSchemaObject> candidates) {
  // Starts with the table and grows by each view taken, so a view that reads only another view is
  // found as well.
  std::vector<std::string> names{table};
  std::vector<bool> taken(candidates.size(), false);
  auto names_any = [&](const SqliteSchemaObject& object) {
    return std::ranges::any_of(names, [&](const std::string& name) {
      return (object.type == "trigger" && same_name(object.tbl_name, name)) ||
             sql_mentions(object.sql, name);
    });
  };
  // Passes repeat until one adds nothing, because a view may be named by a candidate that stands
  // before it in the list. With v1 reading the table and v2 reading v1, v2 matches only once v1 is
  // among the names. A candidate is taken once, so the loop ends.
  for (bool grew = true; grew;) {
    grew = false;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (taken[i] || !names_any(candidates[i])) continue;
      taken[i] = grew = true;
      // Only views add a name, since no statement can read from a trigger.
      if (candidates[i].type == "view") names.push_back(candidates[i].name);
    }
  }
  std::vector<SqliteSchemaObject> out;
  // Keeps the order of the candidates, not the order in which they were found; the rebuild writes
  // them again in this order.
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (taken[i]) out.push_back(std::move(candidates[i]));
  return out;
}

}  // namespace

std::string uncarried_text(const std::string& what) {
  return fmt::format("table definition uses {}, which a rebuild cannot carry over", what);
}

Result<SqliteTableFacts> sqlite_table_facts(SqliteConnection& db, const std::string& table) {
  SqliteTableFacts facts;
  std::optional<std::string> table_sql;
  std::vector<SqliteSchemaObject> others;
  auto read = each_sqlite_row(
      db, "SELECT type, name, tbl_name, sql FROM \"main\".sqlite_master ORDER BY rowid",
      [&](const SqliteStatement& row) {
        SqliteSchemaObject object{text_or_empty(row, 0), text_or_empty(row, 1),
                                  text_or_empty(row, 2), text_or_empty(row, 3)};
        if (object.type == "table" && same_name(object.name, table)) {
          table_sql = object.sql;
        } else if (object.type == "index" || object.type == "trigger") {
          if (same_name(object.tbl_name, table)) {
            // The automatic indexes of UNIQUE and PRIMARY KEY have a NULL statement; they come
            // back with the constraints and cannot be run again as SQL.
            if (!row.is_null(3)) facts.own.push_back(std::move(object));
          } else if (object.type == "trigger") {
            // Another table's index is passed over, since an index can refer only to its own
            // table.
            others.push_back(std::move(object));
          }
        } else if (object.type == "view") {
          others.push_back(std::move(object));
        }
      });
  if (!read) return fail(std::move(read.error()));
  // A name that is no table, such as a view's, ends here without an error.
  if (!table_sql) return facts;

  auto uncarried = uncarried_parts(db, table, *table_sql);
  if (!uncarried) return fail(std::move(uncarried.error()));
  facts.uncarried = std::move(*uncarried);
  auto indexes = table_indexes(db, table);
  if (!indexes) return fail(std::move(indexes.error()));
  facts.indexes = std::move(*indexes);
  auto keys = table_foreign_keys(db, table);
  if (!keys) return fail(std::move(keys.error()));
  facts.foreign_keys = std::move(*keys);
  facts.dependents = dependents_of(table, std::move(others));
  return facts;
}

}  // namespace marovent::db
