/*
 * Appends a stored value to SQL text in the form its storage class calls for. Text is first tried
 * between quotes; if that is refused, its bytes go out in hex with a cast, which relies on the
 * failed try leaving `out` unchanged.
 */
#include "db/jobs/sqlite_dump/literal.hpp"

#include <charconv>
#include <cmath>

#include "util/json_writer.hpp"
#include "util/utf8.hpp"

namespace marovent::db {
namespace {

// Grows `out` once, then fills in two digits per byte, high half first: 0x4F gives "4f".
void append_hex(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::size_t at = out.size();
  out.resize(at + 2 * bytes.size());
  char* p = out.data() + at;
  for (unsigned char byte : bytes) {
    *p++ = kDigits[byte >> 4];
    *p++ = kDigits[byte & 0x0F];
  }
}

void append_real(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NULL";
  } else if (std::isinf(value)) {
    // Beyond the largest double: SQLite reads it as an infinity.
    out += value > 0 ? "9e999" : "-9e999";
  } else {
    append_json_number(out, value);
  }
}

void append_integer(std::string& out, std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion always fits.
  char buffer[24];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

// Quoted text; false (with `out` as it was) when the bytes cannot be written as they are.
bool append_quoted_text(std::string& out, std::string_view text) {
  std::size_t mark = out.size();
  out += '\'';
  // Bytes from `copied` on are not in `out` yet. For `it's`, the quote sends out `it'` and a
  // second quote, and `s` follows after the loop.
  std::size_t copied = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto c = static_cast<unsigned char>(text[pos]);
    if (c >= 0x80) {
      auto step = utf8_step(text, pos);
      if (!step.valid) break;
      pos += step.length;
      continue;
    }
    if (c == 0) break;
    ++pos;
    if (c == '\'') {
      out.append(text.substr(copied, pos - copied));
      out += '\'';
      copied = pos;
    }
  }
  // The loop stopped early, at a NUL or a malformed sequence: take back the opening quote and
  // whatever was copied.
  if (pos < text.size()) {
    out.resize(mark);
    return false;
  }
  out.append(text.substr(copied));
  out += '\'';
  return true;
}

}  // namespace

void append_sqlite_literal(std::string& out, const SqliteStoredValue& value) {
  switch (value.kind) {
    case SqliteStoredValue::Kind::Null:
      out += "NULL";
      return;
    case SqliteStoredValue::Kind::Integer:
      append_integer(out, value.integer);
      return;
    case SqliteStoredValue::Kind::Real:
      append_real(out, value.real);
      return;
    case SqliteStoredValue::Kind::Text:
      if (append_quoted_text(out, value.bytes)) return;
      out += "CAST(X'";
      append_hex(out, value.bytes);
      out += "' AS TEXT)";
      return;
    case SqliteStoredValue::Kind::Blob:
      out += "X'";
      append_hex(out, value.bytes);
      out += '\'';
      return;
  }
}

std::string sqlite_literal(const SqliteStoredValue& value) {
  std::string out;
  append_sqlite_literal(out, value);
  return out;
}

}  // namespace marovent::db
