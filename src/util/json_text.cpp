/*
 * Parses JSON by recursive descent into a tree of nodes that remember where in the text their
 * values and keys stood, and turns such a tree into plain Json on request. Each parsing step
 * returns an error text or nothing, and the first error is passed straight up, so no partial tree
 * comes out. The steps share one cursor of byte offset, line and column, which moves only through
 * bump; that keeps the positions in errors and in nodes consistent. Lines count from 1, and
 * columns count characters rather than bytes.
 */
#include "util/json_text.hpp"

#include <fmt/format.h>

#include <locale.h>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace marovent {

std::string at_position_text(TextPosition position) {
  return fmt::format(" at line {} column {}", position.line, position.column);
}

namespace {

// Deep enough for any record; shallow enough that hostile nesting cannot exhaust the stack.
constexpr int kMaxDepth = 128;

// Keeps only a view, so the text must outlive the parser. The cursor is not rewound, so one parser
// reads one document.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Result<TextValue> document() {
    TextValue value;
    if (auto e = parse_value(value, 0)) return fail(std::move(*e));
    skip_whitespace();
    if (!at_end()) return fail(error_at_next("trailing characters"));
    return value;
  }

 private:
  using Error = std::optional<std::string>;

  bool at_end() const { return pos_ >= text_.size(); }
  // There is no bounds check, so callers rule out the end first. Unsigned, so that bytes from 0x80
  // up do not compare as negative.
  unsigned char peek() const { return static_cast<unsigned char>(text_[pos_]); }

  // Consumes one byte, which must exist. Column 0 after a newline makes the next character column
  // 1, and UTF-8 continuation bytes leave the column alone, so a two-byte character adds one.
  void bump() {
    unsigned char c = peek();
    ++pos_;
    if (c == '\n') {
      ++line_;
      column_ = 0;
    } else if ((c & 0xC0) != 0x80) {
      ++column_;
    }
  }

  // The last character consumed.
  TextPosition here() const { return {line_, column_}; }
  // The character about to be consumed (which always starts a character).
  TextPosition next() const { return {line_, column_ + 1}; }

  std::string error_at_next(std::string_view what) const {
    return std::string(what) + at_position_text(next());
  }
  std::string error_here(std::string_view what) const {
    return std::string(what) + at_position_text(here());
  }

  void skip_whitespace() {
    while (!at_end()) {
      unsigned char c = peek();
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
      bump();
    }
  }

  Error parse_value(TextValue& out, int depth) {
    skip_whitespace();
    if (at_end()) return error_here("EOF while parsing a value");
    // Taken after the whitespace, so the span covers the value alone: in ` 12` it runs from column
    // 2 to column 3, both inclusive.
    out.start = next();
    Error e;
    switch (peek()) {
      case '{':
        e = parse_object(out, depth);
        break;
      case '[':
        e = parse_array(out, depth);
        break;
      case '"': {
        std::string s;
        e = parse_string(s);
        out.scalar = std::move(s);
        break;
      }
      case 't':
        e = parse_literal("true", out.scalar, Json(true));
        break;
      case 'f':
        e = parse_literal("false", out.scalar, Json(false));
        break;
      case 'n':
        e = parse_literal("null", out.scalar, Json(nullptr));
        break;
      default:
        if (peek() == '-' || (peek() >= '0' && peek() <= '9')) {
          e = parse_number(out.scalar);
        } else {
          return error_at_next("expected value");
        }
    }
    if (e) return e;
    out.end = here();
    return std::nullopt;
  }

  // Matches one character at a time so that the error names the first wrong one: `trxe` fails at
  // column 3. Letters after a complete word, as in `truex`, are left for the caller's next check
  // to refuse.
  Error parse_literal(std::string_view word, Json& out, Json value) {
    for (char c : word) {
      if (at_end()) return error_here("EOF while parsing a value");
      if (peek() != static_cast<unsigned char>(c)) return error_at_next("expected value");
      bump();
    }
    out = std::move(value);
    return std::nullopt;
  }

  Error parse_object(TextValue& out, int depth) {
    // The outermost container has depth 0, so 128 nested ones are accepted and the 129th is
    // refused. This bounds the recursion between parse_value and the two container methods.
    if (depth >= kMaxDepth) return error_at_next("recursion limit exceeded");
    // This object stays empty; the members go into `out.members` with their positions.
    out.scalar = Json::object();
    bump();  // '{'
    skip_whitespace();
    if (!at_end() && peek() == '}') {
      bump();
      return std::nullopt;
    }
    while (true) {
      skip_whitespace();
      if (at_end()) return error_here("EOF while parsing an object");
      if (peek() != '"') {
        // An empty object has returned already, so a brace here follows a comma: `{"a":1,}` fails
        // at column 8.
        if (peek() == '}' && !out.members.empty()) return error_at_next("trailing comma");
        return error_at_next("key must be a string");
      }
      TextMember member;
      if (auto e = parse_string(member.key)) return e;
      member.key_end = here();
      skip_whitespace();
      if (at_end()) return error_here("EOF while parsing an object");
      if (peek() != ':') return error_at_next("expected `:`");
      bump();
      if (auto e = parse_value(member.value, depth + 1)) return e;
      // Repeated keys are all kept here, in the order written; to_json settles which value wins.
      out.members.push_back(std::move(member));
      skip_whitespace();
      if (at_end()) return error_here("EOF while parsing an object");
      if (peek() == '}') {
        bump();
        return std::nullopt;
      }
      if (peek() != ',') return error_at_next("expected `,` or `}`");
      bump();
    }
  }

  Error parse_array(TextValue& out, int depth) {
    if (depth >= kMaxDepth) return error_at_next("recursion limit exceeded");
    out.scalar = Json::array();
    bump();  // '['
    skip_whitespace();
    if (!at_end() && peek() == ']') {
      bump();
      return std::nullopt;
    }
    while (true) {
      skip_whitespace();
      // The end of the text is left to parse_value, so `[1,` reports a missing value rather than
      // an unfinished list.
      if (!at_end() && peek() == ']') return error_at_next("trailing comma");
      TextValue element;
      if (auto e = parse_value(element, depth + 1)) return e;
      out.elements.push_back(std::move(element));
      skip_whitespace();
      if (at_end()) return error_here("EOF while parsing a list");
      if (peek() == ']') {
        bump();
        return std::nullopt;
      }
      if (peek() != ',') return error_at_next("expected `,` or `]`");
      bump();
    }
  }

  // Appends the unescaped characters, without the quotes, to `out`, which callers pass in empty.
  Error parse_string(std::string& out) {
    bump();  // opening quote
    while (true) {
      if (at_end()) return error_here("EOF while parsing a string");
      unsigned char c = peek();
      if (c == '"') {
        bump();
        return std::nullopt;
      }
      if (c == '\\') {
        if (auto e = parse_escape(out)) return e;
      } else if (c < 0x20) {
        return error_at_next("control character (\\u0000-\\u001F) found while parsing a string");
      } else if (c < 0x80) {
        out += static_cast<char>(c);
        bump();
      } else if (auto e = copy_utf8_character(out)) {
        return e;
      }
    }
  }

  // Copies one multi-byte character, refusing what is not well-formed UTF-8 (RFC 3629):
  // overlong forms, surrogates and code points above U+10FFFF.
  Error copy_utf8_character(std::string& out) {
    unsigned char lead = peek();
    std::size_t length;
    std::uint32_t cp;
    // C0 and C1 could begin only overlong forms, and F5 and above would exceed U+10FFFF, so these
    // ranges leave them out.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      cp = lead & 0x07;
    } else {
      return error_at_next("invalid UTF-8");
    }
    // Checked before the loop reads ahead of the cursor.
    if (pos_ + length > text_.size()) return error_at_next("invalid UTF-8");
    for (std::size_t i = 1; i < length; ++i) {
      auto b = static_cast<unsigned char>(text_[pos_ + i]);
      if ((b & 0xC0) != 0x80) return error_at_next("invalid UTF-8");
      cp = (cp << 6) | (b & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 AF decodes to 0x2F, which is below 0x800
    // and therefore overlong.
    bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
      return error_at_next("invalid UTF-8");
    // The cursor moves only once the whole character has passed, so the errors above point at its
    // start.
    for (std::size_t i = 0; i < length; ++i) {
      out += text_[pos_];
      bump();
    }
    return std::nullopt;
  }

  Error parse_escape(std::string& out) {
    bump();  // backslash
    if (at_end()) return error_here("EOF while parsing a string");
    char c = static_cast<char>(peek());
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out += c;
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u':
        // The `u` is still unread here, because hex_quad consumes it itself.
        return parse_unicode_escape(out);
      default:
        return error_at_next("invalid escape");
    }
    bump();
    return std::nullopt;
  }

  // Reads the four hex digits after "\u" (the 'u' not yet consumed).
  Error hex_quad(std::uint32_t& value) {
    bump();  // 'u'
    value = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_end()) return error_here("EOF while parsing a string");
      char c = static_cast<char>(peek());
      int digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return error_at_next("invalid escape");
      }
      value = value * 16 + static_cast<std::uint32_t>(digit);
      bump();
    }
    return std::nullopt;
  }

  Error parse_unicode_escape(std::string& out) {
    std::uint32_t cp;
    if (auto e = hex_quad(cp)) return e;
    // A low surrogate is valid only as the second half of a pair, which is read below.
    if (cp >= 0xDC00 && cp <= 0xDFFF) return error_here("lone surrogate in hex escape");
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (pos_ + 1 >= text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u')
        return error_here("lone surrogate in hex escape");
      // Only the backslash is consumed, leaving the cursor on the `u` as hex_quad expects.
      bump();  // backslash
      std::uint32_t low;
      if (auto e = hex_quad(low)) return e;
      if (low < 0xDC00 || low > 0xDFFF) return error_here("lone surrogate in hex escape");
      // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, cp);
    return std::nullopt;
  }

  // Expects a code point that is no surrogate and at most 0x10FFFF, as parse_unicode_escape
  // ensures. For example, 0xE9 falls in the two-byte range and becomes C3 A9.
  static void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  bool next_is_digit() const { return !at_end() && peek() >= '0' && peek() <= '9'; }

  // Consumes at least one digit.
  Error digits() {
    if (at_end()) return error_here("EOF while parsing a value");
    if (!next_is_digit()) return error_at_next("invalid number");
    while (next_is_digit()) bump();
    return std::nullopt;
  }

  Error parse_number(Json& out) {
    std::size_t begin = pos_;
    bool negative = peek() == '-';
    if (negative) bump();
    if (at_end()) return error_here("EOF while parsing a value");
    if (peek() == '0') {
      bump();
      // A leading zero must stand alone in the integer part: `0.5` passes, `01` fails at column 2.
      if (next_is_digit()) return error_at_next("invalid number");
    } else if (auto e = digits()) {
      return e;
    }
    bool integral = true;
    if (!at_end() && peek() == '.') {
      integral = false;
      bump();
      if (auto e = digits()) return e;
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      integral = false;
      bump();
      if (!at_end() && (peek() == '+' || peek() == '-')) bump();
      if (auto e = digits()) return e;
    }
    std::string_view literal = text_.substr(begin, pos_ - begin);

    if (integral) {
      // Integers that fit keep their exact value; larger ones become floating point, as in
      // every JSON reader that has no big integers.
      const char* first = literal.data();
      const char* last = first + literal.size();
      // Non-negative integers are read unsigned to gain the upper half of the range:
      // 18446744073709551615 stays exact, while one more no longer fits and goes to to_double. The
      // grammar has been checked by now, so range is the only way from_chars can fail.
      if (negative) {
        std::int64_t v;
        if (std::from_chars(first, last, v).ec == std::errc()) {
          out = v;
          return std::nullopt;
        }
      } else {
        std::uint64_t v;
        if (std::from_chars(first, last, v).ec == std::errc()) {
          out = v;
          return std::nullopt;
        }
      }
    }
    return to_double(literal, out);
  }

  // strtod under the C locale: the program's own locale may use a decimal comma.
  Error to_double(std::string_view literal, Json& out) {
    // Created once, on first use, and kept for later calls.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // strtod_l needs a terminating null, which a view into the middle of the text does not have.
    std::string buffer(literal);
    // strtod_l sets errno on a range error but does not clear it on success, so an older value
    // would mislead the check.
    errno = 0;
    double v = strtod_l(buffer.c_str(), nullptr, c_locale);
    // ERANGE also reports numbers too small for a double. Those are accepted as the tiny or zero
    // result, so `1e-400` passes and `1e400` is refused.
    if (errno == ERANGE && std::isinf(v)) return error_here("number out of range");
    out = v;
    return std::nullopt;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t column_ = 0;
};

}  // namespace

// Keys and scalars are copied into the tree, so they stay usable after the text is gone.
Result<TextValue> parse_json_text(std::string_view text) {
  return Parser(text).document();
}

// Rebuilds the value bottom-up and drops the positions. It recurses once per level, which for a
// parsed tree is bounded by the parser's depth limit.
Json to_json(const TextValue& value) {
  if (value.is_array()) {
    Json out = Json::array();
    for (const auto& element : value.elements) out.push_back(to_json(element));
    return out;
  }
  if (value.is_object()) {
    Json out = Json::object();
    // Assigning by key lets the last of a repeated key win while it keeps the first one's place:
    // a:1, b:2, a:3 becomes a:3, b:2.
    for (const auto& member : value.members) out[member.key] = to_json(member.value);
    return out;
  }
  return value.scalar;
}

}  // namespace marovent
