#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.hpp"

namespace marovent {

// Compact JSON text, written straight into a string without building a tree: the one writer for
// replies, data pages and export files. It never fails: ill-formed UTF-8 in strings and keys is
// written as U+FFFD and a non-finite number as null.
//
// Strings escape the double quote, the backslash, \b \f \n \r \t, and every other control
// character below 0x20 as \u00xx in lower-case hexadecimal; everything else, "/" and non-ASCII
// included, is written as its UTF-8 bytes. Floating-point numbers are written as in
// `append_json_number`.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void null();
  void boolean(bool value);
  void integer(std::int64_t value);
  void unsigned_integer(std::uint64_t value);
  void number(double value);
  void string(std::string_view text);

  void begin_array();
  void end_array();
  // Members are written in the order given; `key` precedes each member's value.
  void begin_object();
  void key(std::string_view name);
  void end_object();

  // A whole value. Object members come in ascending byte order of their keys at every depth,
  // whatever order the value holds them in; of a key held twice only the later member.
  void value(const Json& value);

  // The string into which the caller appends the compact text of one whole value itself; the
  // separator before the value is written.
  std::string& value_text();

 private:
  // The comma before an element or member, when it is not the first of its container.
  void separate();

  std::string& out_;
  // One entry per open container: whether an element has been written into it.
  std::vector<bool> filled_;
  bool after_key_ = false;
};

// A string in double quotes, escaped as above.
void append_json_string(std::string& out, std::string_view text);

// A floating-point number as the shortest digit string that reads back to the same value: in
// plain notation when its magnitude is at least 1e-5 and below 1e16, whole values keeping ".0"
// (250.0, 0.5, 0.0); otherwise digits with an exponent, a lower-case e, no plus sign and a point
// only between two digits (1e20, 1.5e-7). NaN and the infinities are written as null.
void append_json_number(std::string& out, double value);

// The value as compact JSON text, object keys in byte order.
std::string json_text(const Json& value);

}  // namespace marovent
