#include "util/json_document_text.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

#include "util/json_document.hpp"
#include "util/utf8.hpp"

namespace marovent {
namespace {

// Buffers kept from one document to the next on a thread, so that a page of cells does not
// allocate per cell. One that grew past this for a large document is given back afterwards.
constexpr std::size_t kKeptScratchBytes = std::size_t{1} << 20;

struct Member {
  std::size_t key_at;  // in the text, or in Scratch::keys when the key had escapes
  std::size_t key_size;
  bool key_decoded;
  std::size_t begin;  // the member's `"key":value` in the output
  std::size_t end;
};

struct Frame {
  bool object;
  std::size_t open;          // where its bracket stands in the output
  std::size_t first_member;  // its members in Scratch::members
  std::size_t keys_size;     // of Scratch::keys when it opened
};

struct Scratch {
  std::vector<Frame> frames;
  std::vector<Member> members;
  std::vector<std::size_t> order;
  std::string keys;     // the unescaped keys of open objects that had escapes
  std::string decoded;  // the string just read, when it had escapes
  std::string moved;    // an object's members while they are put in order

  void reset() {
    frames.clear();
    members.clear();
    keys.clear();
    if (decoded.capacity() > kKeptScratchBytes) std::string().swap(decoded);
    if (moved.capacity() > kKeptScratchBytes) std::string().swap(moved);
    if (keys.capacity() > kKeptScratchBytes) std::string().swap(keys);
    if (members.capacity() * sizeof(Member) > kKeptScratchBytes)
      std::vector<Member>().swap(members);
    if (order.capacity() * sizeof(std::size_t) > kKeptScratchBytes)
      std::vector<std::size_t>().swap(order);
  }
};

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// One pass over the text that writes the canonical form as it reads. Objects are written in the
// order given; one whose keys turn out not to be ascending is rewritten in place when it closes,
// from the spans its members took.
class DocumentCopier {
 public:
  DocumentCopier(std::string& out, std::string_view text, Scratch& scratch)
      : out_(out), text_(text), s_(scratch) {}

  bool run() {
    bool expect_value = true;
    for (;;) {
      skip_space();
      if (expect_value) {
        char c = peek();
        if (c != '{' && c != '[') {
          if (!scalar()) return false;
          expect_value = false;
          continue;
        }
        if (s_.frames.size() >= kMaxJsonDocumentDepth) return false;
        bool object = c == '{';
        ++pos_;
        s_.frames.push_back(Frame{object, out_.size(), s_.members.size(), s_.keys.size()});
        out_ += c;
        skip_space();
        if (peek() == (object ? '}' : ']')) {
          ++pos_;
          close();
          expect_value = false;
        } else if (object && !member_key()) {
          return false;
        }
        continue;
      }
      if (s_.frames.empty()) return pos_ == text_.size();
      const Frame& frame = s_.frames.back();
      if (frame.object) s_.members.back().end = out_.size();
      char c = peek();
      if (c == ',') {
        ++pos_;
        out_ += ',';
        if (frame.object) {
          skip_space();
          if (!member_key()) return false;
        }
        expect_value = true;
      } else if (c == (frame.object ? '}' : ']')) {
        ++pos_;
        close();
      } else {
        return false;
      }
    }
  }

 private:
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

  void skip_space() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
      ++pos_;
    }
  }

  bool scalar() {
    switch (peek()) {
      case '"': {
        std::string_view value;
        bool escaped = false;
        if (!read_string(value, escaped)) return false;
        write_string(value, escaped);
        return true;
      }
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        return number();
    }
  }

  bool literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    out_ += word;
    return true;
  }

  // A key and its colon; the member's span starts at the key.
  bool member_key() {
    if (peek() != '"') return false;
    std::size_t begin = out_.size();
    std::string_view key;
    bool escaped = false;
    if (!read_string(key, escaped)) return false;
    write_string(key, escaped);
    Member member{0, key.size(), escaped, begin, begin};
    if (escaped) {
      member.key_at = s_.keys.size();
      s_.keys += key;
    } else {
      member.key_at = static_cast<std::size_t>(key.data() - text_.data());
    }
    s_.members.push_back(member);
    skip_space();
    if (peek() != ':') return false;
    ++pos_;
    out_ += ':';
    return true;
  }

  std::string_view key_of(const Member& member) const {
    return (member.key_decoded ? std::string_view(s_.keys) : text_)
        .substr(member.key_at, member.key_size);
  }

  // The string whose opening quote is at the position. Its characters are `value`: a part of the
  // text, or, when it has escapes, their unescaped form in Scratch::decoded.
  bool read_string(std::string_view& value, bool& escaped) {
    std::size_t start = ++pos_;
    std::size_t run = start;  // the characters not yet copied into `decoded`
    for (;;) {
      if (pos_ >= text_.size()) return false;
      auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') break;
      if (c == '\\') {
        if (!escaped) s_.decoded.clear();
        escaped = true;
        s_.decoded.append(text_, run, pos_ - run);
        if (!read_escape()) return false;
        run = pos_;
      } else if (c < 0x20) {
        return false;
      } else if (c < 0x80) {
        ++pos_;
      } else {
        auto step = utf8_step(text_, pos_);
        if (!step.valid) return false;
        pos_ += step.length;
      }
    }
    if (escaped) {
      s_.decoded.append(text_, run, pos_ - run);
      value = s_.decoded;
    } else {
      value = text_.substr(start, pos_ - start);
    }
    ++pos_;
    return true;
  }

  // The escape at the position, unescaped into Scratch::decoded.
  bool read_escape() {
    if (pos_ + 1 >= text_.size()) return false;
    char kind = text_[pos_ + 1];
    pos_ += 2;
    char plain = 0;
    switch (kind) {
      case '"':
      case '\\':
      case '/':
        plain = kind;
        break;
      case 'b':
        plain = '\b';
        break;
      case 'f':
        plain = '\f';
        break;
      case 'n':
        plain = '\n';
        break;
      case 'r':
        plain = '\r';
        break;
      case 't':
        plain = '\t';
        break;
      case 'u':
        return read_code_point();
      default:
        return false;
    }
    s_.decoded += plain;
    return true;
  }

  // The four hexadecimal digits after \u, and for a high surrogate the \u escape of the low one
  // that must follow it.
  bool read_code_point() {
    char32_t c = 0;
    if (!hex4(c)) return false;
    if (c >= 0xDC00 && c <= 0xDFFF) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (text_.substr(pos_, 2) != "\\u") return false;
      pos_ += 2;
      char32_t low = 0;
      if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(s_.decoded, c);
    return true;
  }

  bool hex4(char32_t& value) {
    if (text_.size() - pos_ < 4) return false;
    for (int i = 0; i < 4; ++i) {
      char h = text_[pos_++];
      unsigned digit;
      if (h >= '0' && h <= '9')
        digit = static_cast<unsigned>(h - '0');
      else if (h >= 'a' && h <= 'f')
        digit = static_cast<unsigned>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F')
        digit = static_cast<unsigned>(h - 'A' + 10);
      else
        return false;
      value = (value << 4) | digit;
    }
    return true;
  }

  // A string without escapes has nothing the writer would escape: it is copied as it is.
  void write_string(std::string_view value, bool escaped) {
    if (escaped) {
      append_json_string(out_, value);
      return;
    }
    out_ += '"';
    out_ += value;
    out_ += '"';
  }

  bool number() {
    std::size_t start = pos_;
    if (peek() == '-') ++pos_;
    if (peek() == '0') {
      ++pos_;
    } else if (is_digit(peek())) {
      while (is_digit(peek())) ++pos_;
    } else {
      return false;
    }
    bool integral = true;
    if (peek() == '.') {
      ++pos_;
      if (!is_digit(peek())) return false;
      while (is_digit(peek())) ++pos_;
      integral = false;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++pos_;
      if (peek() == '+' || peek() == '-') ++pos_;
      if (!is_digit(peek())) return false;
      while (is_digit(peek())) ++pos_;
      integral = false;
    }
    std::string_view token = text_.substr(start, pos_ - start);
    return integral ? integer(token) : floating(token);
  }

  // An integer is read as a 64-bit one, signed when negative, and written back as its digits,
  // which without leading zeros are the token itself (but for "-0", which reads as 0). Beyond
  // 64 bits it is read as a double.
  bool integer(std::string_view token) {
    bool negative = token[0] == '-';
    bool fits = token.size() - negative <= 18;
    if (!fits) {
      const char* end = token.data() + token.size();
      std::from_chars_result read;
      if (negative) {
        std::int64_t value;
        read = std::from_chars(token.data(), end, value);
      } else {
        std::uint64_t value;
        read = std::from_chars(token.data(), end, value);
      }
      fits = read.ec == std::errc{} && read.ptr == end;
    }
    if (!fits) return floating(token);
    if (token == "-0")
      out_ += '0';
    else
      out_ += token;
    return true;
  }

  // Correctly rounded like strtod; a number out of the double's range is left to the parser.
  bool floating(std::string_view token) {
    double value;
    const char* end = token.data() + token.size();
    auto read = std::from_chars(token.data(), end, value);
    if (read.ec != std::errc{} || read.ptr != end) return false;
    append_json_number(out_, value);
    return true;
  }

  void close() {
    Frame frame = s_.frames.back();
    s_.frames.pop_back();
    if (!frame.object) {
      out_ += ']';
      return;
    }
    put_in_order(frame);
    out_ += '}';
    s_.members.resize(frame.first_member);
    s_.keys.resize(frame.keys_size);
  }

  // The members of the object that just ended, rewritten in key order when they are not in it,
  // without the earlier of two equal keys.
  void put_in_order(const Frame& frame) {
    const std::size_t first = frame.first_member;
    const std::size_t last = s_.members.size();
    bool ascending = true;
    for (std::size_t i = first + 1; i < last && ascending; ++i)
      ascending = key_of(s_.members[i - 1]) < key_of(s_.members[i]);
    if (ascending) return;

    auto& order = s_.order;
    order.clear();
    for (std::size_t i = first; i < last; ++i) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      int c = key_of(s_.members[a]).compare(key_of(s_.members[b]));
      return c != 0 ? c < 0 : a < b;
    });
    const std::size_t content = frame.open + 1;
    s_.moved.assign(out_, content);
    out_.resize(content);
    bool separate = false;
    for (std::size_t i = 0; i < order.size(); ++i) {
      const Member& member = s_.members[order[i]];
      if (i + 1 < order.size() && key_of(s_.members[order[i + 1]]) == key_of(member)) continue;
      if (separate) out_ += ',';
      separate = true;
      out_.append(s_.moved, member.begin - content, member.end - member.begin);
    }
  }

  std::string& out_;
  std::string_view text_;
  Scratch& s_;
  std::size_t pos_ = 0;
};

}  // namespace

bool append_json_document_text(std::string& out, std::string_view text) {
  thread_local Scratch scratch;
  const std::size_t size = out.size();
  bool done = DocumentCopier(out, text, scratch).run();
  scratch.reset();
  if (!done) out.resize(size);
  return done;
}

void write_json_document(JsonWriter& writer, std::string_view text) {
  std::string& out = writer.value_text();
  if (append_json_document_text(out, text)) return;
  // A fresh writer: the separator before the value is written already.
  JsonWriter value_writer(out);
  if (auto document = parse_json_document(text))
    value_writer.value(*document);
  else
    value_writer.null();
}

}  // namespace marovent
