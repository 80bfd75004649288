/*
 * Turns a SQLite database into SQL text, pulling schema texts from sqlite_master and rows from the
 * tables and handing the statements to the sink. dump_sqlite_to runs the steps in the order a
 * replay needs: each table is created before its rows, and triggers come after all rows so that
 * they do not fire on them. Each helper returns the first error it meets, which ends the dump with
 * the text written so far still in the sink.
 */
#include "db/jobs/sqlite_dump/dump_writer.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "db/dialect/sql_quote.hpp"
#include "db/dialect/sqlite_names.hpp"
#include "db/jobs/sqlite_dump/literal.hpp"
#include "drivers/sqlite/transaction.hpp"

namespace marovent::db {
namespace {

// The first column of every row as text; rows whose value is not text are passed over.
Result<std::vector<std::string>> text_column(SqliteStatement& stmt) {
  std::vector<std::string> values;
  for (;;) {
    auto row = stmt.step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) return values;
    if (auto text = stmt.column_text(0)) values.push_back(std::move(*text));
  }
}

// Binds `parameter` to ?1 when there is one. The statement is finished with before the caller gets
// the list, so writing goes on with no open cursor on sqlite_master.
Result<std::vector<std::string>> text_list(SqliteConnection& db, const std::string& sql,
                                           std::optional<std::string_view> parameter = {}) {
  auto stmt = db.prepare(sql);
  if (!stmt) return fail(std::move(stmt.error()));
  if (parameter) {
    if (auto bound = stmt->bind(1, *parameter); !bound) return fail(std::move(bound.error()));
  }
  return text_column(*stmt);
}

bool names_virtual_table(std::string_view create_text) {
  constexpr std::string_view kWords = "create virtual table";
  // Folds ASCII letters only, whatever the locale. Just the searched text is folded, since kWords
  // is already in lower case.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  auto found =
      std::ranges::search(create_text, kWords, [&](char a, char b) { return lower(a) == b; });
  return !found.empty();
}

// A stored CREATE text followed by its ";". A text that ends in a line comment (SQLite keeps
// one after a view's SELECT) would swallow a ";" on the same line, so the ";" then goes on the
// next line.
Result<void> write_object(ByteSink& sink, const std::string& create_text) {
  std::string statement = create_text + ";";
  // For a view ending in `SELECT 1 -- x`, the added ";" is part of the comment, so SQLite reports
  // the statement as incomplete.
  if (!sqlite3_complete(statement.c_str())) statement = create_text + "\n;";
  statement += '\n';
  return sink.write(statement);
}

// The columns that hold stored values, quoted and joined: generated and hidden ones are left
// out, since they cannot be inserted.
Result<std::string> stored_columns(SqliteConnection& db, const std::string& table) {
  auto stmt = db.prepare(
      fmt::format("SELECT name, hidden FROM pragma_table_xinfo({})", sql_string_literal(table)));
  if (!stmt) return fail(std::move(stmt.error()));
  std::string list;
  for (;;) {
    auto row = stmt->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) return list;
    auto name = stmt->column_text(0);
    // `hidden` is 0 for an ordinary column; generated columns have 2 or 3.
    if (!name || stmt->column_type(1) != SQLITE_INTEGER || stmt->column_int64(1) != 0) continue;
    if (!list.empty()) list += ", ";
    list += quote_ident(*name);
  }
}

// Goes by the type of this value, not the column's declared type, as SQLite lets them differ from
// row to row. Text and blob bytes belong to the statement and must be used before its next step.
SqliteStoredValue column_value(sqlite3_stmt* stmt, int column) {
  auto bytes = [&](const void* data) {
    // Runs after the text or blob pointer has been fetched, the order SQLite advises: fetching may
    // convert the value and change its size.
    int size = sqlite3_column_bytes(stmt, column);
    return std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size));
  };
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
      return SqliteStoredValue::of_integer(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
      return SqliteStoredValue::of_real(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT:
      return SqliteStoredValue::of_text(bytes(sqlite3_column_text(stmt, column)));
    case SQLITE_BLOB:
      return SqliteStoredValue::of_blob(bytes(sqlite3_column_blob(stmt, column)));
    default:
      return SqliteStoredValue::null();
  }
}

// One INSERT per row, each formed and written before the next row is read.
Result<void> write_rows(SqliteConnection& db, ByteSink& sink, const std::string& table,
                        const std::string& columns) {
  std::string quoted_table = quote_ident(table);
  // The same column list serves the SELECT and the INSERT, so values match names by position.
  auto stmt = db.prepare(fmt::format("SELECT {} FROM {}", columns, quoted_table));
  if (!stmt) return fail(std::move(stmt.error()));
  const std::string prefix = fmt::format("INSERT INTO {} ({}) VALUES (", quoted_table, columns);
  const int count = stmt->column_count();
  std::string line;
  for (;;) {
    auto row = stmt->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) return {};
    // Reuses the line's storage from row to row.
    line.assign(prefix);
    for (int column = 0; column < count; ++column) {
      if (column > 0) line += ", ";
      append_sqlite_literal(line, column_value(stmt->raw(), column));
    }
    line += ");\n";
    if (auto written = sink.write(line); !written) return written;
  }
}

// Takes the name as a bound value, so it needs no quoting. No matching row is an error; a NULL
// text becomes an empty string.
Result<std::string> create_text_of(SqliteConnection& db, const std::string& table) {
  auto stmt = db.prepare("SELECT sql FROM sqlite_master WHERE type='table' AND name=?1");
  if (!stmt) return fail(std::move(stmt.error()));
  if (auto bound = stmt->bind(1, std::string_view(table)); !bound)
    return fail(std::move(bound.error()));
  auto row = stmt->step();
  if (!row) return fail(std::move(row.error()));
  if (!*row) return fail("Query returned no rows");
  return stmt->column_as_text(0).value_or("");
}

// A virtual table is refused before anything of it is written, though tables earlier in the order
// may already be in the sink.
Result<void> write_table(SqliteConnection& db, ByteSink& sink, const std::string& table) {
  auto create_text = create_text_of(db, table);
  if (!create_text) return fail(std::move(create_text.error()));
  if (names_virtual_table(*create_text))
    return fail(fmt::format(
        "SQLite virtual tables are not supported for .dump in v0.7.8 (table: {})", table));
  if (auto written = write_object(sink, *create_text); !written) return written;
  auto columns = stored_columns(db, table);
  if (!columns) return fail(std::move(columns.error()));
  return write_rows(db, sink, table, *columns);
}

// Indexes first, then views (a view may name a view written after it: SQLite checks that only
// when the view is used), then triggers, which may be defined on a view.
Result<void> write_schema_objects(SqliteConnection& db, ByteSink& sink) {
  // The indexes SQLite makes itself for PRIMARY KEY and UNIQUE have a NULL sql. They are left out
  // here and come back with their table's CREATE.
  const std::string sql = fmt::format(
      "SELECT sql FROM sqlite_master WHERE type=?1 AND sql IS NOT NULL AND {} ORDER BY name",
      kSqliteUserObjects);
  for (const char* type : {"index", "view", "trigger"}) {
    auto texts = text_list(db, sql, type);
    if (!texts) return fail(std::move(texts.error()));
    for (const auto& text : *texts)
      if (auto written = write_object(sink, text); !written) return written;
  }
  return {};
}

Result<void> write_sequences(SqliteConnection& db, ByteSink& sink) {
  // SQLite creates sqlite_sequence with the first AUTOINCREMENT table; without it, the SELECT
  // below would fail to prepare.
  auto present = text_list(db, "SELECT name FROM sqlite_master WHERE name='sqlite_sequence'");
  if (!present) return fail(std::move(present.error()));
  if (present->empty()) return {};
  auto stmt = db.prepare("SELECT name, seq FROM sqlite_sequence");
  if (!stmt) return fail(std::move(stmt.error()));
  std::vector<std::pair<std::string, std::int64_t>> counters;
  for (;;) {
    auto row = stmt->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) break;
    auto name = stmt->column_text(0);
    if (!name || stmt->column_type(1) != SQLITE_INTEGER) continue;
    counters.emplace_back(std::move(*name), stmt->column_int64(1));
  }
  // Replaying the rows makes SQLite fill in counters of its own, and the table has no unique key,
  // so they are cleared first to avoid duplicates. With a highest row of 7 and a stored seq of 10,
  // the rows alone would leave 7; the INSERT brings back 10.
  std::string text = "DELETE FROM sqlite_sequence;\n";
  for (const auto& [name, seq] : counters)
    text += fmt::format("INSERT INTO sqlite_sequence VALUES ({}, {});\n", sql_string_literal(name),
                        seq);
  return sink.write(text);
}

}  // namespace

Result<void> dump_sqlite_to(SqliteConnection& db, ByteSink& sink) {
  // Deferred takes no lock yet: the snapshot that the whole dump reads starts with the first
  // SELECT below.
  auto reading = SqliteTransaction::begin(db, SqliteTransaction::Kind::Deferred);
  if (!reading) return fail(std::move(reading.error()));
  if (auto written = sink.write(kDumpHeader); !written) return written;
  auto tables = text_list(
      db, fmt::format("SELECT name FROM sqlite_master WHERE type='table' AND {} AND sql IS NOT "
                      "NULL ORDER BY name",
                      kSqliteUserObjects));
  if (!tables) return fail(std::move(tables.error()));
  for (const auto& table : *tables)
    if (auto written = write_table(db, sink, table); !written) return written;
  if (auto written = write_schema_objects(db, sink); !written) return written;
  if (auto written = write_sequences(db, sink); !written) return written;
  if (auto written = sink.write(kDumpFooter); !written) return written;
  // Comes after the footer, so an error here is reported even though the sink already holds the
  // full text.
  return reading->commit();
}

}  // namespace marovent::db
