#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "util/json.hpp"
#include "util/json_writer.hpp"
#include "util/utf8.hpp"

namespace marovent::db {

// Integers the page's numbers (doubles) hold exactly; every engine sends larger ones as decimal
// strings, so that a key shown is the key sent back.
inline constexpr std::int64_t kMaxSafeInteger = (std::int64_t{1} << 53) - 1;
inline bool is_safe_integer(std::int64_t v) {
  return v >= -kMaxSafeInteger && v <= kMaxSafeInteger;
}

// Where a cell converter puts a cell: into a value, or written out as JSON text. A converter
// decides once and calls one of these, so both paths give the same cells.
struct CellValueSink {
  Json value;
  void null() { value = nullptr; }
  void boolean(bool v) { value = v; }
  void integer(std::int64_t v) { value = v; }
  void unsigned_integer(std::uint64_t v) { value = v; }
  void number(double v) { value = v; }
  // Ill-formed UTF-8 becomes U+FFFD, as the writer does it.
  void string(std::string_view v) {
    std::string text;
    text.reserve(v.size());
    append_lossy_utf8(text, v);
    value = std::move(text);
  }
  void document(Json& v) { value = std::move(v); }
};

struct CellWriterSink {
  JsonWriter& writer;
  void null() { writer.null(); }
  void boolean(bool v) { writer.boolean(v); }
  void integer(std::int64_t v) { writer.integer(v); }
  void unsigned_integer(std::uint64_t v) { writer.unsigned_integer(v); }
  void number(double v) { writer.number(v); }
  void string(std::string_view v) { writer.string(v); }
  void document(const Json& v) { writer.value(v); }
};

}  // namespace marovent::db
