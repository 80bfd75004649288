#include "db/schema/objects/sqlite_live_columns.hpp"

#include <sqlite3.h>

#include <cstdint>
#include <set>

#include "db/dialect/sql_quote.hpp"
#include "db/schema/objects/checks.hpp"
#include "util/ascii.hpp"
#include "util/utf8.hpp"

namespace marovent::db {
namespace {

bool is_text(const SqliteStatement& row, int column) {
  return row.column_type(column) == SQLITE_TEXT;
}
bool is_integer(const SqliteStatement& row, int column) {
  return row.column_type(column) == SQLITE_INTEGER;
}

// The word anywhere in the table's statement, as a plain substring: a name or default holding
// it counts too, which errs on the side of keeping the key's counter.
bool has_autoincrement(SqliteConnection& db, const std::string& table) {
  auto probe = db.prepare("SELECT sql FROM sqlite_master WHERE type='table' AND name=?1");
  if (!probe || !probe->bind(1, std::string_view(table))) return false;
  auto row = probe->step();
  if (!row || !*row) return false;
  auto sql = probe->column_text(0);
  return sql && ascii_upper(*sql).find("AUTOINCREMENT") != std::string::npos;
}

// The one named key column of an index, or nothing when it has several or an expression.
Result<std::optional<std::string>> sole_key_column(SqliteConnection& db, const std::string& index) {
  auto keys = db.prepare("PRAGMA index_info(" + sql_string_literal(index) + ")");
  if (!keys) return std::optional<std::string>();
  std::vector<std::string> names;
  while (true) {
    auto row = keys->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) break;
    if (is_text(*keys, 2)) names.push_back(*keys->column_text(2));
  }
  if (names.size() != 1) return std::optional<std::string>();
  return std::optional<std::string>(std::move(names.front()));
}

Result<std::set<std::string>> unique_columns(SqliteConnection& db, const std::string& table) {
  std::set<std::string> out;
  auto list = db.prepare("PRAGMA index_list(" + sql_string_literal(table) + ")");
  if (!list) return out;
  std::vector<std::string> indexes;
  while (true) {
    auto row = list->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) break;
    if (!is_text(*list, 1) || !is_integer(*list, 2) || !is_text(*list, 3)) continue;
    if (list->column_int64(2) != 0 && *list->column_text(3) != "pk")
      indexes.push_back(*list->column_text(1));
  }
  for (const auto& index : indexes) {
    auto column = sole_key_column(db, index);
    if (!column) return fail(std::move(column.error()));
    if (*column) out.insert(std::move(**column));
  }
  return out;
}

}  // namespace

Result<std::vector<SqliteColumn>> sqlite_live_columns(SqliteConnection& db,
                                                      const std::string& table) {
  // table_xinfo, as the table form's list is read: table_info leaves generated columns out, so
  // the form's rows would not line up with these. Its last field tells a generated column (2
  // virtual, 3 stored) from a plain one (0) and a virtual table's hidden one (1), which the
  // form does not list.
  auto info = db.prepare("PRAGMA table_xinfo(" + sql_string_literal(table) + ")");
  if (!info) return fail(std::move(info.error()));
  constexpr std::int64_t kVirtualTableHidden = 1;
  std::vector<SqliteColumn> columns;
  while (true) {
    auto row = info->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) break;
    bool default_ok = info->is_null(4) || is_text(*info, 4);
    if (!is_text(*info, 1) || !is_text(*info, 2) || !is_integer(*info, 3) ||
        !is_integer(*info, 5) || !is_integer(*info, 6) || !default_ok)
      continue;
    auto hidden = info->column_int64(6);
    if (hidden == kVirtualTableHidden) continue;
    SqliteColumn column;
    column.generated = hidden != 0;
    column.name = *info->column_text(1);
    column.type = *info->column_text(2);
    column.nullable = info->column_int64(3) == 0;
    column.default_value = info->column_text(4);
    column.is_pk = info->column_int64(5) != 0;
    columns.push_back(std::move(column));
  }
  bool autoincrement = has_autoincrement(db, table);
  auto unique = unique_columns(db, table);
  if (!unique) return fail(std::move(unique.error()));
  for (auto& column : columns) {
    column.auto_increment =
        column.is_pk && autoincrement && ascii_upper(trim_white_space(column.type)) == "INTEGER";
    column.unique = unique->contains(column.name);
  }
  return columns;
}

}  // namespace marovent::db
