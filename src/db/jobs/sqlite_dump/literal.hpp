#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace marovent::db {

// One SQLite value as a row holds it, by storage class. Text and blob bytes are borrowed.
struct SqliteStoredValue {
  enum class Kind { Null, Integer, Real, Text, Blob };
  Kind kind = Kind::Null;
  std::int64_t integer = 0;
  double real = 0;
  std::string_view bytes;

  static SqliteStoredValue null() { return {}; }
  static SqliteStoredValue of_integer(std::int64_t v) { return {Kind::Integer, v, 0, {}}; }
  static SqliteStoredValue of_real(double v) { return {Kind::Real, 0, v, {}}; }
  static SqliteStoredValue of_text(std::string_view v) { return {Kind::Text, 0, 0, v}; }
  static SqliteStoredValue of_blob(std::string_view v) { return {Kind::Blob, 0, 0, v}; }
};

// The SQL literal that reads back as the same value with the same storage class:
// - NULL; an integer in decimal;
// - a real in its shortest round-trip digits, always with a point or an exponent ("100.0",
//   "1e20") so that it stays a real in a column without REAL affinity; the infinities as
//   9e999 and -9e999, which SQLite reads as infinite; NaN, which SQLite never stores, as NULL;
// - text between single quotes with each quote doubled, or CAST(X'…' AS TEXT) when it is not
//   well-formed UTF-8 or holds a NUL, so that its bytes come back unchanged;
// - a blob as X'…' in lower-case hex.
std::string sqlite_literal(const SqliteStoredValue& value);
void append_sqlite_literal(std::string& out, const SqliteStoredValue& value);

}  // namespace marovent::db
