#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/live/cells/cell_cut.hpp"
#include "drivers/pg/live.hpp"
#include "util/json.hpp"
#include "util/json_writer.hpp"

namespace marovent::db {

// How the cells of one column of a binary-format result become JSON. Chosen once per column
// from the column's type; every cell of the column is then decoded the same way.
enum class PgCellDecoder : std::uint8_t {
  Null,           // a type this converter does not know: every cell is null
  Int4,           // a number
  Int8,           // a string of decimal digits, so that it survives the interface's numbers
  Int2,           // a number
  Float8,         // a number; NaN and the infinities as the texts "NaN", "Infinity", "-Infinity"
  Float4,         // the shortest decimal that reads back as the value, as a number
  Bool,           // true or false
  Uuid,           // 8-4-4-4-12 lower-case hexadecimal
  Timestamp,      // "2024-05-01 13:45:07"
  TimestampTz,    // "2023-12-31T22:00:00+00:00", always in UTC
  Date,           // "2024-05-01"
  Time,           // "13:45:07"
  Json,           // the document's text as stored
  Jsonb,          // a version byte 1, then the document's text as the server writes it
  Text,           // the text as stored, character(n) with its padding
  VersionedText,  // a version byte 1, then the text (ltree, lquery, ltxtquery)
};

// The name of a type that is not built in (an extension's or the user's), looked up in the
// session's type cache. Asked only for such types, once per column.
using PgTypeName = std::function<std::string(Oid)>;

// The decoder for a column of type `type`.
PgCellDecoder pg_cell_decoder(Oid type, const PgTypeName& type_name);

// The decoders of every column of a result. They serve every result with the same columns,
// such as the next batch of a statement's rows.
class PgCellDecoders {
 public:
  PgCellDecoders() = default;
  PgCellDecoders(const PGresult* result, const PgTypeName& type_name);

  int columns() const { return static_cast<int>(decoders_.size()); }
  PgCellDecoder operator[](int column) const { return decoders_[column]; }
  // For a column the caller has the server send as text (a type without a binary decoder).
  void read_as_text(int column) {
    decoders_[static_cast<std::size_t>(column)] = PgCellDecoder::Text;
  }

 private:
  std::vector<PgCellDecoder> decoders_;
};

// The decoders of a result read on `session`, the names of types that are not built in taken
// from the session's type cache. When the cache cannot be filled, such columns are null.
PgCellDecoders pg_cell_decoders(PgLive::Session& session, const PGresult* result);

// One cell's raw value, null for SQL NULL, as a value or written out. Never fails: a value that
// does not decode (a wrong length, a version byte other than 1) is null like every type the
// converter does not know; infinite dates and timestamps are the texts "infinity" and
// "-infinity". A json or jsonb document is the text of it, which keeps every digit of its
// numbers.
Json pg_cell_to_json(PgCellDecoder decoder, const char* data, int length);
void write_pg_cell(JsonWriter& writer, PgCellDecoder decoder, const char* data, int length);

// The cell at (row, column) of a binary-format result; null beyond the last row or column.
Json pg_value_to_json(const PGresult* result, const PgCellDecoders& decoders, int row, int column);

// Every row of the result as an array of its cells in column order; an empty array without rows.
Json pg_rows_to_values(const PGresult* result, const PgCellDecoders& decoders);
// The same array written out, without building it.
void write_pg_rows(JsonWriter& writer, const PGresult* result, const PgCellDecoders& decoders);
// The same, with every text or document longer than the cuts' limit written as its prefix (a
// document as the prefix of its text) and recorded in `cuts`.
void write_pg_rows(JsonWriter& writer, const PGresult* result, const PgCellDecoders& decoders,
                   CellCuts& cuts);
// The same for a result whose statement selected long values as their first characters and
// their whole lengths: each cell is where `fields` says, a prefix cut as the text would be, with
// the length the server counted.
void write_pg_rows(JsonWriter& writer, const PGresult* result, const PgCellDecoders& decoders,
                   const std::vector<CellFields>& fields, CellCuts& cuts);
// About the length of that text, so it can be reserved at once: fixed-size values by their
// longest text, the others by their bytes with room for quotes and escapes.
std::size_t pg_rows_text_bytes(const PGresult* result, const PgCellDecoders& decoders);

}  // namespace marovent::db
