#include <fmt/format.h>

#include <map>
#include <set>

#include "db/dialect/sqlite_names.hpp"
#include "db/schema/compare/capture.hpp"
#include "db/schema/compare/sqlite_key_timing.hpp"
#include "db/schema/compare/sqlite_table_text.hpp"
#include "drivers/sqlite/statement.hpp"
#include "drivers/sqlite/transaction.hpp"
#include "util/ascii.hpp"

namespace marovent::db::schema_diff {
namespace {

// The table PRAGMAs as table-valued functions of the main schema, prepared once and run per
// table with the name bound, so that any name, quotes included, is read as it is.
// table_xinfo, unlike table_info, lists computed columns (hidden 2 virtual, 3 stored); hidden 1
// is a virtual table's own hidden column, which no statement names.
constexpr const char* kSqliteColumns =
    "SELECT name, type, \"notnull\", dflt_value, pk, hidden FROM pragma_table_xinfo(?1, 'main') "
    "WHERE hidden <> 1";
constexpr const char* kSqliteTriggers =
    "SELECT tbl_name, sql FROM sqlite_master WHERE type = 'trigger' AND sql IS NOT NULL ORDER BY "
    "name";
constexpr const char* kSqliteKeyColumns =
    "SELECT name FROM pragma_table_info(?1, 'main') WHERE pk > 0 ORDER BY pk";
constexpr const char* kSqliteIndexes = "SELECT name, \"unique\" FROM pragma_index_list(?1, 'main')";
constexpr const char* kIndexColumns = "SELECT name FROM pragma_index_info(?1, 'main')";
constexpr const char* kForeignKeys =
    "SELECT id, \"table\", \"from\", \"to\", on_update, on_delete FROM "
    "pragma_foreign_key_list(?1, 'main')";

// The catalog numbers a table's foreign keys from its last clause to its first. The clauses'
// timing is taken only when they and the keys pair up table for table; otherwise it is left
// as SQLite's default, checked at once.
void read_key_timings(std::string_view create_table, std::vector<SnapshotFk>& keys) {
  const auto timings = sqlite_key_timings(create_table);
  if (timings.size() != keys.size()) return;
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (ascii_upper(timings[keys.size() - 1 - i].parent) != ascii_upper(keys[i].ref_table)) return;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    keys[i].deferrable = timings[keys.size() - 1 - i].deferrable;
    keys[i].initially_deferred = timings[keys.size() - 1 - i].initially_deferred;
  }
}

// Every row of a statement; a failing step fails the capture with SQLite's text.
class Rows {
 public:
  explicit Rows(SqliteStatement& stmt) : stmt_(stmt) {}
  template <class OnRow>
  Result<void> each(std::string_view bound, OnRow on_row) {
    stmt_.reset();
    if (auto b = stmt_.bind_in_place(1, bound); !b) return b;
    return each(on_row);
  }
  template <class OnRow>
  Result<void> each(OnRow on_row) {
    for (;;) {
      auto row = stmt_.step();
      if (!row) return fail(std::move(row.error()));
      if (!*row) return {};
      on_row(stmt_);
    }
  }

 private:
  SqliteStatement& stmt_;
};

// NULL reads as the empty text: no row is ever skipped.
std::string text(const SqliteStatement& s, int column) {
  return s.column_as_text(column).value_or("");
}

}  // namespace

Result<SchemaSnapshot> capture_sqlite(SqliteConnection& connection) {
  // One read of the file for the whole capture: outside a transaction each of the thousands of
  // PRAGMA statements below takes and drops the file's lock and checks the schema again. The
  // scope is a savepoint, so that a transaction the session already holds is left as it is.
  auto scope = SqliteTransaction::begin(connection, SqliteTransaction::Kind::Savepoint);
  if (!scope) return fail(std::move(scope.error()));

  SchemaSnapshot snapshot;
  snapshot.db_type = "sqlite";
  snapshot.schema = "main";

  auto master = connection.prepare(fmt::format(
      "SELECT type, name, sql FROM sqlite_master WHERE {} AND type IN ('table', 'view') ORDER BY "
      "name",
      kSqliteUserObjects));
  if (!master) return fail(std::move(master.error()));
  struct Entry {
    std::string type, name, sql;
  };
  std::vector<Entry> entries;
  auto done = Rows(*master).each([&](const SqliteStatement& s) {
    entries.push_back({text(s, 0), text(s, 1), text(s, 2)});
  });
  if (!done) return fail(std::move(done.error()));

  // The tables a virtual table keeps its content in come and go with it. SQLite before 3.37
  // has no table_list and tells none apart.
  std::set<std::string> shadow_tables;
  if (auto shadows = connection.prepare(
          "SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'shadow'")) {
    done = Rows(*shadows).each([&](const SqliteStatement& s) { shadow_tables.insert(text(s, 0)); });
    if (!done) return fail(std::move(done.error()));
  }

  // Each index's CREATE INDEX statement as SQLite stored it (NULL for its own indexes).
  auto stored_indexes = connection.prepare(fmt::format(
      "SELECT name, sql FROM sqlite_master WHERE {} AND type = 'index' AND sql IS NOT NULL",
      kSqliteUserObjects));
  if (!stored_indexes) return fail(std::move(stored_indexes.error()));
  std::map<std::string, std::string> index_sql;
  done = Rows(*stored_indexes).each([&](const SqliteStatement& s) {
    index_sql[text(s, 0)] = text(s, 1);
  });
  if (!done) return fail(std::move(done.error()));

  auto stored_triggers = connection.prepare(kSqliteTriggers);
  if (!stored_triggers) return fail(std::move(stored_triggers.error()));
  std::map<std::string, std::vector<std::string>> triggers;  // by table
  done = Rows(*stored_triggers).each([&](const SqliteStatement& s) {
    triggers[text(s, 0)].push_back(text(s, 1));
  });
  if (!done) return fail(std::move(done.error()));

  auto columns = connection.prepare(kSqliteColumns);
  if (!columns) return fail(std::move(columns.error()));
  auto key_columns = connection.prepare(kSqliteKeyColumns);
  if (!key_columns) return fail(std::move(key_columns.error()));
  auto indexes = connection.prepare(kSqliteIndexes);
  if (!indexes) return fail(std::move(indexes.error()));
  auto index_columns = connection.prepare(kIndexColumns);
  if (!index_columns) return fail(std::move(index_columns.error()));
  auto foreign_keys = connection.prepare(kForeignKeys);
  if (!foreign_keys) return fail(std::move(foreign_keys.error()));

  snapshot.tables.reserve(entries.size());
  for (auto& entry : entries) {
    if (entry.type == "view") {
      snapshot.views.push_back({"main", std::move(entry.name), std::move(entry.sql), false});
      continue;
    }
    if (shadow_tables.contains(entry.name)) continue;
    SnapshotTable table;
    table.schema = "main";
    table.name = std::move(entry.name);
    table.sql = std::move(entry.sql);
    done = Rows(*columns).each(table.name, [&](const SqliteStatement& s) {
      auto& c = table.columns.emplace_back();
      c.name = text(s, 0);
      c.data_type = text(s, 1);
      c.nullable = s.column_int64(2) == 0;
      c.default_value = s.column_as_text(3);
      if (s.column_int64(4) > 0) table.primary_key.push_back(c.name);
      if (const auto hidden = s.column_int64(5); hidden == 2 || hidden == 3)
        c.generated_kind = hidden == 2 ? "VIRTUAL" : "STORED";
    });
    if (!done) return fail(std::move(done.error()));
    // What only the stored statement says: each column's clauses, the table's strictness and
    // rowid.
    const auto stored = sqlite_table_text(table.sql);
    for (auto& c : table.columns)
      for (const auto& written : stored.columns)
        if (ascii_iequals(written.name, c.name)) {
          c.definition = written.clauses;
          c.collation = written.collation;
          if (!c.generated_kind.empty()) c.generated_expression = written.generated_expression;
        }
    table.options = {{"strict", stored.strict ? "yes" : "no"},
                     {"without rowid", stored.without_rowid ? "yes" : "no"}};
    if (auto found = triggers.find(table.name); found != triggers.end())
      table.triggers = std::move(found->second);

    std::vector<SnapshotIndex> found;
    done = Rows(*indexes).each(table.name, [&](const SqliteStatement& s) {
      auto name = text(s, 0);
      // SQLite's own indexes behind PRIMARY KEY and UNIQUE clauses.
      if (name.starts_with("sqlite_autoindex")) return;
      auto stored = index_sql.find(name);
      found.push_back({std::move(name),
                       {},
                       s.column_int64(1) != 0,
                       stored == index_sql.end() ? std::string() : stored->second});
    });
    if (!done) return fail(std::move(done.error()));
    for (auto& index : found) {
      done = Rows(*index_columns).each(index.name, [&](const SqliteStatement& s) {
        // An expression key part has no column name.
        if (auto name = s.column_as_text(0)) index.columns.push_back(std::move(*name));
      });
      if (!done) return fail(std::move(done.error()));
      table.indexes.push_back(std::move(index));
    }

    std::map<std::int64_t, SnapshotFk> keys;
    std::map<std::int64_t, bool> to_parent_key;  // declared REFERENCES parent, no columns
    done = Rows(*foreign_keys).each(table.name, [&](const SqliteStatement& s) {
      const auto id = s.column_int64(0);
      auto& fk = keys[id];
      if (fk.name.empty()) {
        fk.name = fmt::format("fk_{}_{}", table.name, id);
        fk.ref_schema = "main";
        fk.ref_table = text(s, 1);
      }
      fk.columns.push_back(text(s, 2));
      if (auto to = s.column_as_text(3))
        fk.ref_columns.push_back(std::move(*to));
      else
        to_parent_key[id] = true;
      if (auto on_update = text(s, 4); !on_update.empty()) fk.on_update = ascii_upper(on_update);
      if (auto on_delete = text(s, 5); !on_delete.empty()) fk.on_delete = ascii_upper(on_delete);
    });
    if (!done) return fail(std::move(done.error()));
    for (auto& [id, fk] : keys) {
      if (to_parent_key.contains(id)) {
        // Such a key refers to the parent's primary key, in key order.
        fk.ref_columns.clear();
        done = Rows(*key_columns).each(fk.ref_table, [&](const SqliteStatement& s) {
          fk.ref_columns.push_back(text(s, 0));
        });
        if (!done) return fail(std::move(done.error()));
      }
      table.foreign_keys.push_back(std::move(fk));
    }
    read_key_timings(table.sql, table.foreign_keys);
    snapshot.tables.push_back(std::move(table));
  }
  apply_snapshot_cap(snapshot);
  return snapshot;
}

}  // namespace marovent::db::schema_diff
