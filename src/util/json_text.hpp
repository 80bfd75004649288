#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent {

// Where a character stands, as an editor shows it: lines from 1, columns counted in characters
// (code points) from 1. Column 0 means "before the first character of the line", which only an
// error at the very start of a line (an empty text) reports.
struct TextPosition {
  std::size_t line = 1;
  std::size_t column = 0;
  friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

// " at line {} column {}", the tail of every message about a position in a text.
std::string at_position_text(TextPosition position);

struct TextMember;

// A JSON value parsed from text. Unlike Json it keeps every member of an object, duplicates
// included and in the order written, and where each value starts and ends, so that readers can
// say where a problem is.
struct TextValue {
  // The value for null, booleans, numbers and strings; for an array or object an empty one,
  // which only tells the kind (the content is in `elements` or `members`).
  Json scalar;
  std::vector<TextValue> elements;
  std::vector<TextMember> members;
  TextPosition start;  // the first character of the value
  TextPosition end;    // its last character

  bool is_array() const { return scalar.is_array(); }
  bool is_object() const { return scalar.is_object(); }
};

struct TextMember {
  std::string key;
  TextPosition key_end;  // the key's closing quote
  TextValue value;
};

// Parses one JSON document (RFC 8259: nothing but whitespace around the value, UTF-8). A syntax
// error is reported as what was wrong followed by its position, e.g.
// "expected `,` or `}` at line 3 column 7".
Result<TextValue> parse_json_text(std::string_view text);

// The value as Json; of a key written twice the last one counts, as in any JSON object.
Json to_json(const TextValue& value);

}  // namespace marovent
