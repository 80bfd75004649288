/*
 * Turns the text-form cells of a MySQL result into JSON, as values or straight into a writer. A
 * decoder is chosen per column from the field's type, flags and character set before the first
 * fetch, then applied to that column in each row. One conversion template serves both outputs
 * through a sink, so a change to it reaches both. The row loop hands over one fetched row at a
 * time, and its callers use the cell views before the next fetch. When cuts are given, long cells
 * are tried as a prefix first and converted normally only if that declines.
 */
#include "db/live/cells/mysql_cells.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "db/live/cells/bytea_text.hpp"
#include "db/live/cells/cell_sink.hpp"

namespace marovent::db {
namespace {

constexpr int kMySqlTypeJson = 245;

// The whole text must be the number: empty text, "12a", a value out of range, or "-1" read as
// unsigned all give nothing, and the caller then falls back to the text.
template <class Int>
std::optional<Int> parse_integer(std::string_view text) {
  Int value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> parse_double(std::string_view text) {
  std::string copy(text);  // strtod needs the terminating NUL
  char* end = nullptr;
  double value = std::strtod(copy.c_str(), &end);
  // Trailing characters are refused by the end check. The finite check refuses overflow such as
  // "1e999", as well as infinity and NaN, which JSON numbers cannot express.
  if (copy.empty() || end != copy.c_str() + copy.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// 9007199254740991 is still written as a number; 9007199254740992 becomes a string, because a
// double no longer tells it from its neighbour.
template <class Sink>
void unsigned_cell(Sink& sink, std::uint64_t v) {
  if (v <= static_cast<std::uint64_t>(kMaxSafeInteger))
    return sink.integer(static_cast<std::int64_t>(v));
  sink.string(std::to_string(v));
}

// A case returns once it has converted the cell; a case that breaks leaves the cell to the last
// line, which emits its text. That is how an unreadable number still shows what the server sent.
template <class Sink>
void convert_mysql_cell(MySqlCellDecoder decoder, std::optional<std::string_view> cell,
                        Sink& sink) {
  if (!cell || decoder == MySqlCellDecoder::Null) return sink.null();
  std::string_view text = *cell;
  switch (decoder) {
    case MySqlCellDecoder::Signed:
    case MySqlCellDecoder::Year:
      if (auto v = parse_integer<std::int64_t>(text)) {
        if (is_safe_integer(*v)) return sink.integer(*v);
        return sink.string(std::to_string(*v));
      }
      break;
    case MySqlCellDecoder::Unsigned:
      if (auto v = parse_integer<std::uint64_t>(text)) return unsigned_cell(sink, *v);
      break;
    case MySqlCellDecoder::Bit:
      // Eight bytes fill the 64-bit integer; with a ninth, the shift would push the first one out.
      if (text.size() <= 8) {
        std::uint64_t v = 0;
        // The first byte is the most significant: 0x01 0x02 gives 1 * 256 + 2 = 258. Unsigned
        // chars keep bytes from 0x80 up from setting the higher bits.
        for (unsigned char c : text) v = (v << 8) | c;
        return unsigned_cell(sink, v);
      }
      break;
    case MySqlCellDecoder::Float:
      if (auto v = parse_double(text)) return sink.number(*v);
      break;
    case MySqlCellDecoder::Binary:
      return sink.string(bytea_text(text));
    // A document is its text as the server keeps it, numbers with all their digits and keys in
    // their own order: parsed, a number would keep a double's digits at most, and the keys
    // would come out sorted.
    case MySqlCellDecoder::Json:
    case MySqlCellDecoder::Decimal:
    case MySqlCellDecoder::Temporal:
    case MySqlCellDecoder::Text:
    case MySqlCellDecoder::Null:
      break;
  }
  sink.string(text);
}

// Keeps SQL NULL apart from an empty string, which comes back as a view of length zero.
std::optional<std::string_view> mysql_cell_text(const MySqlStatement& row, std::size_t column) {
  if (row.is_null(column)) return std::nullopt;
  return row.bytes(column);
}

// Calls `on_row` after each successful fetch, with the statement standing on that row. The
// callback cannot stop the loop; it ends at the last row or at the first fetch error.
template <class Row>
Result<void> each_mysql_row(MySqlStatement& statement, Row&& on_row) {
  auto decoders = mysql_cell_decoders(statement.fields());
  for (;;) {
    auto more = statement.fetch();
    if (!more) return fail(std::move(more.error()));
    if (!*more) return {};
    on_row(decoders);
  }
}

}  // namespace

MySqlCellDecoder mysql_cell_decoder(const MySqlField& field) {
  // Tested before the type switch, where a JSON column sent as a LONGTEXT would end up among the
  // blob types as text or binary.
  if (static_cast<int>(field.type) == kMySqlTypeJson || field.format_name == "json")
    return MySqlCellDecoder::Json;
  bool is_unsigned = (field.flags & UNSIGNED_FLAG) != 0;
  switch (field.type) {
    case MYSQL_TYPE_NULL:
      return MySqlCellDecoder::Null;
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
      return is_unsigned ? MySqlCellDecoder::Unsigned : MySqlCellDecoder::Signed;
    case MYSQL_TYPE_YEAR:
      return MySqlCellDecoder::Year;
    case MYSQL_TYPE_BIT:
      return MySqlCellDecoder::Bit;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
      return MySqlCellDecoder::Decimal;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
      return MySqlCellDecoder::Float;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2:
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2:
      return MySqlCellDecoder::Temporal;
    // Binary whatever its character set, unlike the string and blob types below.
    case MYSQL_TYPE_GEOMETRY:
      return MySqlCellDecoder::Binary;
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
      // The binary character set marks bytes that are no text (BINARY, VARBINARY, BLOB).
      return field.charset == kMySqlBinaryCharset ? MySqlCellDecoder::Binary
                                                  : MySqlCellDecoder::Text;
    default:
      return MySqlCellDecoder::Text;
  }
}

std::vector<MySqlCellDecoder> mysql_cell_decoders(const std::vector<MySqlField>& fields) {
  std::vector<MySqlCellDecoder> decoders;
  decoders.reserve(fields.size());
  for (const auto& f : fields) decoders.push_back(mysql_cell_decoder(f));
  return decoders;
}

Json mysql_cell_to_json(MySqlCellDecoder decoder, std::optional<std::string_view> text) {
  CellValueSink sink;
  convert_mysql_cell(decoder, text, sink);
  return std::move(sink.value);
}

void write_mysql_cell(JsonWriter& writer, MySqlCellDecoder decoder,
                      std::optional<std::string_view> text) {
  CellWriterSink sink{writer};
  convert_mysql_cell(decoder, text, sink);
}

Json mysql_cell_to_json(const MySqlStatement& row, std::size_t column) {
  // Checked first, because both the field lookup and the cell read index by column.
  if (column >= row.fields().size()) return nullptr;
  return mysql_cell_to_json(mysql_cell_decoder(row.fields()[column]), mysql_cell_text(row, column));
}

Result<Json> mysql_rows_to_values(MySqlStatement& statement) {
  Json rows = Json::array();
  auto done = each_mysql_row(statement, [&](const auto& decoders) {
    Json row = Json::array();
    // Filling the underlying array directly allows one reservation for the row's known width.
    auto& cells = row.get_ref<Json::array_t&>();
    cells.reserve(decoders.size());
    for (std::size_t c = 0; c < decoders.size(); ++c)
      cells.push_back(mysql_cell_to_json(decoders[c], mysql_cell_text(statement, c)));
    rows.push_back(std::move(row));
  });
  // Rows gathered before a failed fetch are dropped, so the caller gets all rows or the error.
  if (!done) return fail(std::move(done.error()));
  return rows;
}

namespace {

// Writes a cell as its prefix when its text would pass the cuts' limit; false when it fits.
// Binary values are text as "\x" and two hexadecimal digits a byte.
bool write_cut_cell(JsonWriter& writer, MySqlCellDecoder decoder, std::string_view text,
                    std::int64_t row, std::int64_t column, CellCuts& cuts) {
  const std::size_t limit = cuts.limit();
  if (decoder == MySqlCellDecoder::Binary) {
    // Computed from the byte count, so a long value is never turned into hex as a whole just to be
    // measured.
    std::size_t whole = 2 + 2 * text.size();
    if (whole <= limit) return false;
    // Takes only as many bytes as fit after the "\x". With a limit of 65536 that is (65536 - 2) /
    // 2 = 32767 bytes, whose text is exactly 65536 long.
    std::string prefix = bytea_text(text.substr(0, (limit - 2) / 2));
    // The prefix itself fits, so the whole length must be passed: it is what makes the cut get
    // recorded. For 40000 bytes it is 80002.
    writer.string(cuts.fit(prefix, row, column, static_cast<std::int64_t>(whole)));
    return true;
  }
  if (text.size() <= limit) return false;
  // Numbers, decimals and times are never cut, since a prefix of one would read as a different
  // value.
  if (decoder != MySqlCellDecoder::Text && decoder != MySqlCellDecoder::Json) return false;
  writer.string(cuts.fit(text, row, column));
  return true;
}

// Without cuts each cell is written whole. Row numbers in the recorded cuts count from 0 within
// this call.
Result<void> write_mysql_rows(JsonWriter& writer, MySqlStatement& statement, CellCuts* cuts) {
  writer.begin_array();
  std::int64_t row = 0;
  auto done = each_mysql_row(statement, [&](const auto& decoders) {
    writer.begin_array();
    for (std::size_t c = 0; c < decoders.size(); ++c) {
      auto text = mysql_cell_text(statement, c);
      // SQL NULL has no text to cut and goes on to the normal writer, which emits null.
      if (cuts && text &&
          write_cut_cell(writer, decoders[c], *text, row, static_cast<std::int64_t>(c), *cuts))
        continue;
      write_mysql_cell(writer, decoders[c], text);
    }
    writer.end_array();
    ++row;
  });
  // The outer array is closed only after the last row; on a fetch error the text written so far
  // stays open-ended.
  if (!done) return done;
  writer.end_array();
  return {};
}

}  // namespace

Result<void> write_mysql_rows(JsonWriter& writer, MySqlStatement& statement) {
  return write_mysql_rows(writer, statement, nullptr);
}

Result<void> write_mysql_rows(JsonWriter& writer, MySqlStatement& statement, CellCuts& cuts) {
  return write_mysql_rows(writer, statement, &cuts);
}

}  // namespace marovent::db
