#include "db/live/cells/pg_cells.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "db/live/cells/pg_datetime.hpp"
#include "drivers/pg/query.hpp"

namespace marovent::db {
namespace {

// Types below this OID come with the server; extensions and users create theirs above it.
constexpr Oid kFirstNormalObjectId = 16384;

// A big-endian integer of exactly sizeof(Int) bytes.
template <class Int>
std::optional<Int> read_be(const char* data, int length) {
  if (length != static_cast<int>(sizeof(Int))) return std::nullopt;
  std::make_unsigned_t<Int> value = 0;
  for (std::size_t i = 0; i < sizeof(Int); ++i)
    value =
        static_cast<std::make_unsigned_t<Int>>((value << 8) | static_cast<unsigned char>(data[i]));
  return static_cast<Int>(value);
}

// The canonical form of 16 bytes, written into `out`.
std::string_view uuid_text(const char* data, char (&out)[36]) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t n = 0;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out[n++] = '-';
    auto b = static_cast<unsigned char>(data[i]);
    out[n++] = kHex[b >> 4];
    out[n++] = kHex[b & 0xF];
  }
  return {out, n};
}

// The text after a leading version byte 1.
std::optional<std::string_view> versioned(const char* data, int length) {
  if (length < 1 || data[0] != 1) return std::nullopt;
  return std::string_view(data + 1, static_cast<std::size_t>(length - 1));
}

// The double nearest to the shortest decimal that reads back as `value`, so that a real is
// written with the digits the server shows for it (0.1, not 0.10000000149011612).
double shortest_widened(float value) {
  if (!std::isfinite(value)) return value;
  char digits[32];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  double widened = value;
  std::from_chars(digits, end, widened);
  return widened;
}

// A JSON number has no NaN or infinity: those are the server's texts of them, never null,
// which stands for SQL NULL only.
template <class Sink>
void float_cell(double value, Sink& sink) {
  if (std::isfinite(value)) return sink.number(value);
  if (std::isnan(value)) return sink.string("NaN");
  sink.string(value > 0 ? "Infinity" : "-Infinity");
}

// Decodes one cell and hands the result to `sink`, which builds a value or writes text. The one
// place that knows the binary formats, for both paths.
template <class Sink>
void decode(PgCellDecoder decoder, const char* data, int length, Sink& sink) {
  if (!data) return sink.null();
  PgDateTimeBuffer buffer;
  auto text_or_null = [&](std::optional<std::string_view> text) {
    if (text)
      sink.string(*text);
    else
      sink.null();
  };
  switch (decoder) {
    case PgCellDecoder::Int4:
      if (auto v = read_be<std::int32_t>(data, length)) return sink.integer(*v);
      break;
    case PgCellDecoder::Int8:
      if (auto v = read_be<std::int64_t>(data, length)) {
        char digits[20];
        auto end = std::to_chars(digits, digits + sizeof digits, *v).ptr;
        return sink.string(std::string_view(digits, static_cast<std::size_t>(end - digits)));
      }
      break;
    case PgCellDecoder::Int2:
      if (auto v = read_be<std::int16_t>(data, length)) return sink.integer(*v);
      break;
    case PgCellDecoder::Float8:
      if (auto v = read_be<std::uint64_t>(data, length))
        return float_cell(std::bit_cast<double>(*v), sink);
      break;
    case PgCellDecoder::Float4:
      if (auto v = read_be<std::uint32_t>(data, length))
        return float_cell(shortest_widened(std::bit_cast<float>(*v)), sink);
      break;
    case PgCellDecoder::Bool:
      if (length == 1) return sink.boolean(data[0] != 0);
      break;
    case PgCellDecoder::Uuid:
      if (length == 16) {
        char text[36];
        return sink.string(uuid_text(data, text));
      }
      break;
    case PgCellDecoder::Timestamp:
      if (auto v = read_be<std::int64_t>(data, length))
        return text_or_null(pg_timestamp_text(*v, buffer));
      break;
    case PgCellDecoder::TimestampTz:
      if (auto v = read_be<std::int64_t>(data, length))
        return text_or_null(pg_timestamptz_text(*v, buffer));
      break;
    case PgCellDecoder::Date:
      if (auto v = read_be<std::int32_t>(data, length))
        return text_or_null(pg_date_text(*v, buffer));
      break;
    case PgCellDecoder::Time:
      if (auto v = read_be<std::int64_t>(data, length))
        return text_or_null(pg_time_text(*v, buffer));
      break;
    // A document is its text as the server sends it, numbers with all their digits and a json
    // value's keys in its own order: parsed, a number would keep a double's digits at most,
    // both here and in the interface.
    case PgCellDecoder::Json:
      return sink.string(std::string_view(data, static_cast<std::size_t>(length)));
    case PgCellDecoder::Jsonb:
      return text_or_null(versioned(data, length));
    case PgCellDecoder::Text:
      return sink.string(std::string_view(data, static_cast<std::size_t>(length)));
    case PgCellDecoder::VersionedText:
      if (auto text = versioned(data, length)) return sink.string(*text);
      break;
    case PgCellDecoder::Null:
      break;
  }
  sink.null();
}

struct ValueSink {
  marovent::Json value;
  void null() { value = nullptr; }
  void boolean(bool v) { value = v; }
  void integer(std::int64_t v) { value = v; }
  void number(double v) { value = v; }
  void string(std::string_view v) { value = std::string(v); }
};

struct WriterSink {
  JsonWriter& writer;
  void null() { writer.null(); }
  void boolean(bool v) { writer.boolean(v); }
  void integer(std::int64_t v) { writer.integer(v); }
  void number(double v) { writer.number(v); }
  void string(std::string_view v) { writer.string(v); }
};

}  // namespace

PgCellDecoder pg_cell_decoder(Oid type, const PgTypeName& type_name) {
  using namespace pg_oid;
  switch (type) {
    case kInt4:
      return PgCellDecoder::Int4;
    case kInt8:
      return PgCellDecoder::Int8;
    case kInt2:
      return PgCellDecoder::Int2;
    case kFloat8:
      return PgCellDecoder::Float8;
    case kFloat4:
      return PgCellDecoder::Float4;
    case kBool:
      return PgCellDecoder::Bool;
    case kUuid:
      return PgCellDecoder::Uuid;
    case kTimestamp:
      return PgCellDecoder::Timestamp;
    case kTimestamptz:
      return PgCellDecoder::TimestampTz;
    case kDate:
      return PgCellDecoder::Date;
    case kTime:
      return PgCellDecoder::Time;
    case kJson:
      return PgCellDecoder::Json;
    case kJsonb:
      return PgCellDecoder::Jsonb;
    case kText:
    case kVarchar:
    case kBpchar:
    case kName:
    case kUnknown:
      return PgCellDecoder::Text;
    default:
      break;
  }
  if (type < kFirstNormalObjectId || !type_name) return PgCellDecoder::Null;
  // Extension types have no fixed OID; they are known by name. citext is sent as plain text,
  // the ltree family with a version byte in front.
  std::string name = type_name(type);
  if (name == "citext") return PgCellDecoder::Text;
  if (name == "ltree" || name == "lquery" || name == "ltxtquery")
    return PgCellDecoder::VersionedText;
  return PgCellDecoder::Null;
}

PgCellDecoders::PgCellDecoders(const PGresult* result, const PgTypeName& type_name) {
  int n = PQnfields(result);
  decoders_.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) decoders_.push_back(pg_cell_decoder(PQftype(result, i), type_name));
}

PgCellDecoders pg_cell_decoders(PgLive::Session& session, const PGresult* result) {
  std::vector<Oid> named;
  for (int i = 0; i < PQnfields(result); ++i) {
    Oid type = PQftype(result, i);
    if (type >= kFirstNormalObjectId && std::find(named.begin(), named.end(), type) == named.end())
      named.push_back(type);
  }
  std::vector<std::string> names;
  if (!named.empty()) {
    auto found = session.type_names(named);
    if (found) names = std::move(*found);
  }
  return PgCellDecoders(result, [&](Oid type) {
    auto at = std::find(named.begin(), named.end(), type);
    auto index = static_cast<std::size_t>(at - named.begin());
    return index < names.size() ? names[index] : std::string();
  });
}

Json pg_cell_to_json(PgCellDecoder decoder, const char* data, int length) {
  ValueSink sink;
  decode(decoder, data, length, sink);
  return std::move(sink.value);
}

void write_pg_cell(JsonWriter& writer, PgCellDecoder decoder, const char* data, int length) {
  WriterSink sink{writer};
  decode(decoder, data, length, sink);
}

namespace {

// The raw value of a cell, null for SQL NULL.
const char* cell_data(const PGresult* result, int row, int column) {
  return PQgetisnull(result, row, column) ? nullptr : PQgetvalue(result, row, column);
}

// Cells beyond the decoders' columns (a result not of their shape) are null.
PgCellDecoder decoder_of(const PgCellDecoders& decoders, int column) {
  return column < decoders.columns() ? decoders[column] : PgCellDecoder::Null;
}

}  // namespace

Json pg_value_to_json(const PGresult* result, const PgCellDecoders& decoders, int row, int column) {
  if (row < 0 || row >= PQntuples(result) || column < 0 || column >= PQnfields(result))
    return nullptr;
  return pg_cell_to_json(decoder_of(decoders, column), cell_data(result, row, column),
                         PQgetlength(result, row, column));
}

Json pg_rows_to_values(const PGresult* result, const PgCellDecoders& decoders) {
  int rows = PQntuples(result);
  int columns = PQnfields(result);
  Json values = Json::array();
  auto& outer = values.get_ref<Json::array_t&>();
  outer.reserve(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    Json row = Json::array();
    auto& inner = row.get_ref<Json::array_t&>();
    inner.reserve(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) inner.push_back(pg_value_to_json(result, decoders, r, c));
    outer.push_back(std::move(row));
  }
  return values;
}

namespace {

// The text of a cell of a text or document column, the version byte of jsonb and of the ltree
// family left out; nothing for every other kind of cell.
std::optional<std::string_view> pg_cell_text(PgCellDecoder decoder, const char* data, int length) {
  if (!data) return std::nullopt;
  switch (decoder) {
    case PgCellDecoder::Text:
    case PgCellDecoder::Json:
      return std::string_view(data, static_cast<std::size_t>(length));
    case PgCellDecoder::Jsonb:
    case PgCellDecoder::VersionedText:
      return versioned(data, length);
    default:
      return std::nullopt;
  }
}

// A value the page keeps whole: written as it decodes, or as its text's prefix when it is long.
void write_value(JsonWriter& writer, const PGresult* result, const PgCellDecoders& decoders,
                 int row, int field, int column, CellCuts* cuts) {
  PgCellDecoder decoder = decoder_of(decoders, field);
  const char* data = cell_data(result, row, field);
  int length = PQgetlength(result, row, field);
  if (cuts && static_cast<std::size_t>(length) > cuts->limit()) {
    if (auto text = pg_cell_text(decoder, data, length)) {
      writer.string(cuts->fit(*text, row, column));
      return;
    }
  }
  write_pg_cell(writer, decoder, data, length);
}

// The whole length the server counted, an integer or a bigint.
std::optional<std::int64_t> whole_length(const PGresult* result, int row, int field) {
  const char* data = cell_data(result, row, field);
  if (!data) return std::nullopt;
  int length = PQgetlength(result, row, field);
  if (auto v = read_be<std::int32_t>(data, length)) return *v;
  return read_be<std::int64_t>(data, length);
}

void write_pg_rows(JsonWriter& writer, const PGresult* result, const PgCellDecoders& decoders,
                   const std::vector<CellFields>* fields, CellCuts* cuts) {
  int rows = PQntuples(result);
  int columns = fields ? static_cast<int>(fields->size()) : PQnfields(result);
  writer.begin_array();
  for (int r = 0; r < rows; ++r) {
    writer.begin_array();
    for (int c = 0; c < columns; ++c) {
      CellFields at = fields ? (*fields)[static_cast<std::size_t>(c)] : CellFields{c};
      if (at.whole_length < 0) {
        write_value(writer, result, decoders, r, at.value, c, cuts);
        continue;
      }
      const char* prefix = cell_data(result, r, at.value);
      auto whole = whole_length(result, r, at.whole_length);
      if (!prefix || !whole) {
        writer.null();
        continue;
      }
      std::string_view text(prefix, static_cast<std::size_t>(PQgetlength(result, r, at.value)));
      writer.string(cuts->fit(text, r, c, *whole));
    }
    writer.end_array();
  }
  writer.end_array();
}

}  // namespace

void write_pg_rows(JsonWriter& writer, const PGresult* result, const PgCellDecoders& decoders) {
  write_pg_rows(writer, result, decoders, nullptr, nullptr);
}

void write_pg_rows(JsonWriter& writer, const PGresult* result, const PgCellDecoders& decoders,
                   CellCuts& cuts) {
  write_pg_rows(writer, result, decoders, nullptr, &cuts);
}

void write_pg_rows(JsonWriter& writer, const PGresult* result, const PgCellDecoders& decoders,
                   const std::vector<CellFields>& fields, CellCuts& cuts) {
  write_pg_rows(writer, result, decoders, &fields, &cuts);
}

namespace {

// The longest text of a fixed-size value, or 0 for a value as long as its bytes.
std::size_t fixed_text_bytes(PgCellDecoder decoder) {
  switch (decoder) {
    case PgCellDecoder::Null:
    case PgCellDecoder::Bool:
      return 5;
    case PgCellDecoder::Int2:
      return 6;
    case PgCellDecoder::Int4:
      return 11;
    case PgCellDecoder::Int8:
      return 22;
    case PgCellDecoder::Float4:
    case PgCellDecoder::Float8:
      return 24;
    case PgCellDecoder::Uuid:
      return 38;
    case PgCellDecoder::Timestamp:
    case PgCellDecoder::TimestampTz:
      return 34;
    case PgCellDecoder::Date:
    case PgCellDecoder::Time:
      return 18;
    default:
      return 0;
  }
}

}  // namespace

std::size_t pg_rows_text_bytes(const PGresult* result, const PgCellDecoders& decoders) {
  const int rows = PQntuples(result);
  const int columns = PQnfields(result);
  std::size_t bytes = 2 + static_cast<std::size_t>(rows) * 3;  // brackets and commas of rows
  for (int c = 0; c < columns; ++c) {
    std::size_t fixed = fixed_text_bytes(decoder_of(decoders, c));
    if (fixed) {
      bytes += (fixed + 1) * static_cast<std::size_t>(rows);
      continue;
    }
    for (int r = 0; r < rows; ++r) {
      auto length = static_cast<std::size_t>(PQgetlength(result, r, c));
      bytes += length + length / 8 + 3;
    }
  }
  return bytes;
}

}  // namespace marovent::db
