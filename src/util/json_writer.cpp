/*
 * Appends compact JSON to a string the caller owns. Each value method first calls separate, which
 * settles the comma from two pieces of state, the stack `filled_` and the flag `after_key_`, and
 * then appends its own text. Begin and end calls must pair up and a key must precede each member's
 * value, because nothing here checks it. Whole Json trees are written recursively through the same
 * methods.
 */
#include "util/json_writer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "util/utf8.hpp"

namespace marovent {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// The escape of an ASCII byte, or nothing when it is written as it is.
std::string_view ascii_escape(unsigned char c, char (&buffer)[6]) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      break;
  }
  if (c >= 0x20) return {};
  buffer[0] = '\\';
  buffer[1] = 'u';
  buffer[2] = '0';
  buffer[3] = '0';
  buffer[4] = kHex[c >> 4];
  buffer[5] = kHex[c & 0xF];
  return {buffer, 6};
}

template <class Int>
void append_integer(std::string& out, Int value) {
  // The longest 64-bit values, signed or unsigned, take 20 characters, so the conversion fits and
  // its error code needs no test.
  char buffer[24];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  std::size_t pos = 0;
  char buffer[6];
  while (pos < text.size()) {
    // Bytes written as they are go out in one run.
    std::size_t run = pos;
    while (run < text.size()) {
      auto c = static_cast<unsigned char>(text[run]);
      if (c >= 0x80 || c < 0x20 || c == '"' || c == '\\') break;
      ++run;
    }
    out.append(text.substr(pos, run - pos));
    pos = run;
    if (pos == text.size()) break;
    auto c = static_cast<unsigned char>(text[pos]);
    // The run stopped at this byte, so an ASCII one here needs an escape and ascii_escape does not
    // return an empty view.
    if (c < 0x80) {
      out += ascii_escape(c, buffer);
      ++pos;
      continue;
    }
    // The returned count is how far to move on in `text`; the loop advances only by it.
    pos += append_lossy_char(out, text, pos);
  }
  out += '"';
}

void append_json_number(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // The sign bit is tested rather than value < 0 so that negative zero keeps its sign and comes
  // out as -0.0.
  if (std::signbit(value)) out += '-';
  double magnitude = std::fabs(value);
  if (magnitude == 0) {
    out += "0.0";
    return;
  }
  // The shortest round-trip digits in scientific form, "d.ddde±xx", taken apart.
  char buffer[32];
  // Shortest digits number at most 17, so with the point and an exponent such as e-308 the text
  // stays well inside 32 characters.
  auto end =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific).ptr;
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  auto e = text.find('e');
  std::string digits(1, text[0]);
  // The e stands at index 1 when there is a single digit and so no point: 5e-07 gives digits 5,
  // while 1.25e+02 gives 125.
  if (e > 1) digits.append(text.substr(2, e - 2));
  std::string_view exponent_text = text.substr(e + 1);
  bool negative_exponent = exponent_text[0] == '-';
  int exponent = 0;
  // Parsing starts after the sign, since from_chars does not accept a plus.
  std::from_chars(exponent_text.data() + 1, exponent_text.data() + exponent_text.size(), exponent);
  if (negative_exponent) exponent = -exponent;

  if (magnitude >= 1e-5 && magnitude < 1e16) {
    // The point goes after `point` digits of d.ddd × 10^exponent.
    int point = exponent + 1;
    auto count = static_cast<int>(digits.size());
    // Three places for the point: 0.00125 has digits 125 and point -2, giving 0. then 00 then 125;
    // 250 has digits 25 and point 3, giving 25, one 0 and .0; 12.5 has digits 125 and point 2, so
    // the digits are split after 12.
    if (point <= 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-point), '0');
      out += digits;
    } else if (point >= count) {
      out += digits;
      out.append(static_cast<std::size_t>(point - count), '0');
      out += ".0";
    } else {
      out.append(digits, 0, static_cast<std::size_t>(point));
      out += '.';
      out.append(digits, static_cast<std::size_t>(point));
    }
    return;
  }
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out.append(digits, 1);
  }
  out += 'e';
  // Writing the parsed number drops the padding and plus sign of the scientific form: e-07 becomes
  // e-7, e+20 becomes e20.
  append_integer(out, exponent);
}

void JsonWriter::separate() {
  // The key has already placed the member's comma, so its value takes none and only clears the
  // flag.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // With no container open the value stands alone and gets no separator.
  if (filled_.empty()) return;
  if (filled_.back()) out_ += ',';
  filled_.back() = true;
}

void JsonWriter::null() {
  separate();
  out_ += "null";
}

void JsonWriter::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
}

void JsonWriter::integer(std::int64_t value) {
  separate();
  append_integer(out_, value);
}

void JsonWriter::unsigned_integer(std::uint64_t value) {
  separate();
  append_integer(out_, value);
}

void JsonWriter::number(double value) {
  separate();
  append_json_number(out_, value);
}

void JsonWriter::string(std::string_view text) {
  separate();
  append_json_string(out_, text);
}

void JsonWriter::begin_array() {
  separate();
  out_ += '[';
  filled_.push_back(false);
}

void JsonWriter::end_array() {
  out_ += ']';
  // The enclosing container was marked as filled when this one began, so its next element gets a
  // comma. The test keeps an unmatched end from popping an empty vector.
  if (!filled_.empty()) filled_.pop_back();
}

void JsonWriter::begin_object() {
  separate();
  out_ += '{';
  filled_.push_back(false);
}

void JsonWriter::key(std::string_view name) {
  separate();
  append_json_string(out_, name);
  out_ += ':';
  after_key_ = true;
}

void JsonWriter::end_object() {
  out_ += '}';
  if (!filled_.empty()) filled_.pop_back();
}

void JsonWriter::value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean:
      boolean(value.get<bool>());
      return;
    case Json::value_t::number_integer:
      integer(value.get<std::int64_t>());
      return;
    // Kept apart from the signed case because values above the int64 maximum exist only in this
    // kind.
    case Json::value_t::number_unsigned:
      unsigned_integer(value.get<std::uint64_t>());
      return;
    case Json::value_t::number_float:
      number(value.get<double>());
      return;
    case Json::value_t::string:
      string(value.get_ref<const std::string&>());
      return;
    case Json::value_t::array:
      begin_array();
      for (const auto& element : value) this->value(element);
      end_array();
      return;
    case Json::value_t::object: {
      const auto& members = value.get_ref<const Json::object_t&>();
      // True for equal neighbours too, so finding no such pair proves the keys strictly ascending,
      // hence both sorted and unique.
      auto not_before = [](const auto& a, const auto& b) { return !(a.first < b.first); };
      begin_object();
      // Documents read from cells arrive sorted and unique already; only others need an order
      // made, the later of two equal keys winning as when a document is read.
      if (std::adjacent_find(members.begin(), members.end(), not_before) == members.end()) {
        for (const auto& member : members) {
          key(member.first);
          this->value(member.second);
        }
      } else {
        std::vector<const Json::object_t::value_type*> sorted;
        sorted.reserve(members.size());
        for (const auto& member : members) sorted.push_back(&member);
        // Stability keeps equal keys in their written order, so the last of a group is the later
        // member. Members b:1, a:2, b:3 become a:2, b:1, b:3, and the loop below skips b:1.
        // Sorting pointers avoids copying the values.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto* a, const auto* b) { return a->first < b->first; });
        for (std::size_t i = 0; i < sorted.size(); ++i) {
          if (i + 1 < sorted.size() && sorted[i + 1]->first == sorted[i]->first) continue;
          key(sorted[i]->first);
          this->value(sorted[i]->second);
        }
      }
      end_object();
      return;
    }
    default:  // null, and the binary kind, which no JSON text has
      null();
      return;
  }
}

std::string& JsonWriter::value_text() {
  // The writer counts the value as written from here on, so a caller that appends nothing leaves a
  // dangling comma or colon.
  separate();
  return out_;
}

std::string json_text(const Json& value) {
  std::string out;
  JsonWriter(out).value(value);
  return out;
}

}  // namespace marovent
