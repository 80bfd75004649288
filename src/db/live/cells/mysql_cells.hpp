#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "db/live/cells/cell_cut.hpp"
#include "drivers/mysql/statement.hpp"
#include "util/json.hpp"
#include "util/json_writer.hpp"
#include "util/result.hpp"

namespace marovent::db {

// How the cells of one MySQL/MariaDB result column become JSON, chosen once per column from
// the type the server reports. The statement layer hands every cell over in its text form.
enum class MySqlCellDecoder : std::uint8_t {
  Null,      // the NULL type: nothing but null
  Signed,    // TINYINT … BIGINT: a number, a decimal string beyond ±(2^53 − 1)
  Unsigned,  // the same with the unsigned flag
  Bit,       // BIT(n), its bytes as one unsigned big-endian number
  Year,      // a number
  Decimal,   // DECIMAL as its exact text
  Float,     // FLOAT and DOUBLE: a number
  Temporal,  // DATE, TIME, DATETIME, TIMESTAMP: the server's text
  Json,      // a JSON column: the document's text as the server holds it
  Binary,    // BINARY, VARBINARY, BLOB, GEOMETRY: the bytes in hex, as "\x0a1b…"
  Text,      // character, ENUM, SET and every other column: a string, never parsed,
             // ill-formed UTF-8 as U+FFFD
};

// A JSON column is type 245, or MariaDB's extended format name "json" (MariaDB 10.11 sends a
// JSON column as a LONGTEXT, type 252, with that name).
MySqlCellDecoder mysql_cell_decoder(const MySqlField& field);
std::vector<MySqlCellDecoder> mysql_cell_decoders(const std::vector<MySqlField>& fields);

// One cell in its text form, nothing for SQL NULL. Never fails: a value that does not read as
// its column's type comes out as its text.
Json mysql_cell_to_json(MySqlCellDecoder decoder, std::optional<std::string_view> text);
void write_mysql_cell(JsonWriter& writer, MySqlCellDecoder decoder,
                      std::optional<std::string_view> text);

// The current row's cell; null beyond its last column.
Json mysql_cell_to_json(const MySqlStatement& row, std::size_t column);

// Fetches the statement's remaining rows, one array of every column per row. The error is the
// client library's text, unchanged.
Result<Json> mysql_rows_to_values(MySqlStatement& statement);
Result<void> write_mysql_rows(JsonWriter& writer, MySqlStatement& statement);
// The same, with every text, document or binary value whose text is longer than the cuts' limit
// written as the prefix of that text and recorded.
Result<void> write_mysql_rows(JsonWriter& writer, MySqlStatement& statement, CellCuts& cuts);

}  // namespace marovent::db
