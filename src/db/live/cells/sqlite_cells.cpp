/*
 * Converts SQLite values to JSON by their storage class. One template makes every choice of form
 * and hands the result to a sink, which either keeps a JSON value or writes to a JsonWriter. The
 * row functions step the statement themselves and read each cell from its current row, so cells
 * must be read before the next step.
 */
#include "db/live/cells/sqlite_cells.hpp"

#include <sqlite3.h>

#include <cmath>
#include <string>

#include <fmt/format.h>

#include "db/live/cells/cell_sink.hpp"

namespace marovent::db {
namespace {

// Both outputs go through this one function, so a change here keeps the built value and the
// written text alike.
template <class Sink>
void convert_sqlite_cell(const SqliteStatement& row, int column, Sink& sink) {
  // Checked first because SQLite leaves reading a column out of range undefined.
  if (column < 0 || column >= row.column_count()) return sink.null();
  sqlite3_stmt* stmt = row.raw();
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: {
      std::int64_t v = sqlite3_column_int64(stmt, column);
      // 9007199254740993, for example, is written as a string, since a double would round it.
      if (is_safe_integer(v)) return sink.integer(v);
      return sink.string(std::to_string(v));
    }
    case SQLITE_FLOAT: {
      double v = sqlite3_column_double(stmt, column);
      if (std::isfinite(v)) return sink.number(v);
      return sink.null();
    }
    case SQLITE_TEXT: {
      // The text is fetched before its length: the first call may convert the value to UTF-8, and
      // the byte count then describes that form. Using the count also keeps text after an embedded
      // NUL.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      auto length = static_cast<std::size_t>(sqlite3_column_bytes(stmt, column));
      return sink.string(text ? std::string_view(text, length) : std::string_view());
    }
    case SQLITE_BLOB:
      return sink.string(fmt::format("[{}B blob]", sqlite3_column_bytes(stmt, column)));
    default:
      return sink.null();
  }
}

}  // namespace

Json sqlite_value_to_json(const SqliteStatement& row, int column) {
  CellValueSink sink;
  convert_sqlite_cell(row, column, sink);
  return std::move(sink.value);
}

void write_sqlite_value(JsonWriter& writer, const SqliteStatement& row, int column) {
  CellWriterSink sink{writer};
  convert_sqlite_cell(row, column, sink);
}

Result<Json> sqlite_rows_to_values(SqliteStatement& statement) {
  Json rows = Json::array();
  int columns = statement.column_count();
  for (;;) {
    // Two outcomes are told apart: an error ends the call with a failure, while false means the
    // rows are used up.
    auto more = statement.step();
    if (!more) return fail(std::move(more.error()));
    if (!*more) return rows;
    Json row = Json::array();
    auto& cells = row.get_ref<Json::array_t&>();
    cells.reserve(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) cells.push_back(sqlite_value_to_json(statement, c));
    rows.push_back(std::move(row));
  }
}

namespace {

// A null `cuts` writes every text whole. Rows are numbered from 0 within this call, and that
// number is recorded with a cut.
Result<void> write_sqlite_rows(JsonWriter& writer, SqliteStatement& statement, CellCuts* cuts) {
  int columns = statement.column_count();
  writer.begin_array();
  for (std::int64_t r = 0;; ++r) {
    auto more = statement.step();
    if (!more) return fail(std::move(more.error()));
    if (!*more) break;
    writer.begin_array();
    for (int c = 0; c < columns; ++c) {
      sqlite3_stmt* stmt = statement.raw();
      // The limit is compared in bytes and a text of exactly that size is not cut. Everything else
      // takes the ordinary path below.
      if (cuts && sqlite3_column_type(stmt, c) == SQLITE_TEXT &&
          static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)) > cuts->limit()) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        auto length = static_cast<std::size_t>(sqlite3_column_bytes(stmt, c));
        writer.string(cuts->fit(std::string_view(text, length), r, c));
        continue;
      }
      write_sqlite_value(writer, statement, c);
    }
    writer.end_array();
  }
  writer.end_array();
  return {};
}

}  // namespace

Result<void> write_sqlite_rows(JsonWriter& writer, SqliteStatement& statement) {
  // The null pointer selects the overload above that takes a pointer, not the one taking a
  // reference.
  return write_sqlite_rows(writer, statement, nullptr);
}

Result<void> write_sqlite_rows(JsonWriter& writer, SqliteStatement& statement, CellCuts& cuts) {
  return write_sqlite_rows(writer, statement, &cuts);
}

}  // namespace marovent::db
