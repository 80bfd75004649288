#include "drivers/common/error_text.hpp"

#include <cstdint>
#include <initializer_list>

#include "util/ascii.hpp"
#include "util/utf8.hpp"

namespace marovent::db {
namespace {

constexpr std::string_view kRedacted = "[redacted]";
constexpr std::string_view kRedactedUrl = "[redacted-url://";

// Length in bytes of the (assumed valid) UTF-8 sequence starting with `lead`.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;
}

struct CodePoint {
  std::uint32_t value;
  std::size_t length;
};

CodePoint decode_at(std::string_view s, std::size_t pos) {
  auto lead = static_cast<unsigned char>(s[pos]);
  std::size_t len = sequence_length(lead);
  if (pos + len > s.size()) return {lead, 1};
  if (len == 1) return {lead, 1};
  std::uint32_t cp = lead & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    auto c = static_cast<unsigned char>(s[pos + i]);
    if ((c & 0xC0) != 0x80) return {lead, 1};
    cp = (cp << 6) | (c & 0x3F);
  }
  return {cp, len};
}

bool starts_with_ci(std::string_view s, std::size_t pos, std::string_view key) {
  if (s.size() - pos < key.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i)
    if (ascii_lower(s[pos + i]) != key[i]) return false;
  return true;
}

// Position of the next white-space character at or after `pos`, or the end.
std::size_t value_end(std::string_view s, std::size_t pos) {
  while (pos < s.size()) {
    auto cp = decode_at(s, pos);
    if (is_white_space(cp.value)) return pos;
    pos += cp.length;
  }
  return pos;
}

// Position of the next "/" or "?" at or after `pos`, or the end.
std::size_t authority_end(std::string_view s, std::size_t pos) {
  auto end = s.find_first_of("/?", pos);
  return end == std::string_view::npos ? s.size() : end;
}

bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_scheme_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

// Length of a scheme of 1 to 16 characters followed by "://" starting at `pos`, or 0.
std::size_t scheme_length(std::string_view s, std::size_t pos) {
  if (pos > 0 && is_word_char(s[pos - 1])) return 0;
  std::size_t n = 0;
  while (pos + n < s.size() && n <= 16 && is_scheme_char(s[pos + n])) ++n;
  if (n == 0 || n > 16) return 0;
  return s.substr(pos + n).starts_with("://") ? n : 0;
}

// Where a URL that carries a password ("scheme://user:password@host") starts at `pos` ends:
// past its authority, or 0 when there is none. The scheme may have any length. Passwords are
// not always percent-encoded, so the user information reaches to the last "@" before white
// space, and the authority ends only after it.
std::size_t credentials_url_end(std::string_view s, std::size_t pos) {
  // A scheme is the whole run of scheme characters: inside a run the answer is the same as
  // at its start, which has already been asked.
  if (pos > 0 && is_scheme_char(s[pos - 1])) return 0;
  std::size_t n = 0;
  while (pos + n < s.size() && is_scheme_char(s[pos + n])) ++n;
  if (n == 0 || !s.substr(pos + n).starts_with("://")) return 0;
  std::size_t info = pos + n + 3;
  std::size_t stop = value_end(s, info);
  std::size_t at = s.substr(info, stop - info).rfind('@');
  if (at == std::string_view::npos) return 0;
  if (s.substr(info, at).find(':') == std::string_view::npos) return 0;
  return authority_end(s, info + at + 1);
}

// After a key's ":", the value that follows past blanks; `pos` itself when none follows.
std::size_t colon_value_end(std::string_view s, std::size_t pos) {
  std::size_t start = pos;
  while (start < s.size() && (s[start] == ' ' || s[start] == '\t')) ++start;
  if (start == s.size() || is_white_space(decode_at(s, start).value)) return pos;
  return value_end(s, start);
}

// Where the value of "key=value" or "key: value" starting at `pos` ends, for the first of
// `keys` that stands there; 0 when none does.
std::size_t keyed_value_end(std::string_view s, std::size_t pos,
                            std::initializer_list<std::string_view> keys) {
  for (auto key : keys) {
    if (!starts_with_ci(s, pos, key) || pos + key.size() == s.size()) continue;
    std::size_t after = pos + key.size() + 1;
    char sign = s[pos + key.size()];
    if (sign == '=') return value_end(s, after);
    if (sign == ':') return colon_value_end(s, after);
  }
  return 0;
}

// MariaDB's "Access denied … (using password: NO)" says only whether a password was sent: the
// length of "password: NO" or "password: YES" standing there, else 0.
std::size_t password_flag_length(std::string_view s, std::size_t pos) {
  if (!s.substr(0, pos).ends_with("(using ")) return 0;
  for (std::string_view flag : {"password: NO)", "password: YES)"})
    if (s.substr(pos).starts_with(flag)) return flag.size() - 1;
  return 0;
}

// Copies the character at `pos` and returns the position after it.
std::size_t copy_char(std::string_view s, std::size_t pos, std::string& out) {
  auto len = decode_at(s, pos).length;
  out.append(s.substr(pos, len));
  return pos + len;
}

}  // namespace

std::string redact_secrets(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t scheme = 0;
    if (starts_with_ci(s, pos, "postgres://"))
      scheme = 11;
    else if (starts_with_ci(s, pos, "postgresql://"))
      scheme = 13;
    if (scheme) {
      out += kRedactedUrl;
      pos = authority_end(s, pos + scheme);
    } else if (auto end = credentials_url_end(s, pos)) {
      out += kRedactedUrl;
      pos = end;
    } else if (auto flag = password_flag_length(s, pos)) {
      out.append(s.substr(pos, flag));
      pos += flag;
    } else if (auto end = keyed_value_end(s, pos, {"password", "token", "secret"})) {
      out += kRedacted;
      pos = end;
    } else {
      pos = copy_char(s, pos, out);
    }
  }
  return out;
}

std::string truncate_error(std::string_view text) {
  return shorten_with_ellipsis(text, 400);
}

std::string sanitize_error(std::string_view text) {
  return truncate_error(redact_secrets(text));
}

std::string sanitize_tool_error(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) {
    // A password in a URL may hold a "/" that would end the plain URL mask early.
    if (auto end = credentials_url_end(s, pos)) {
      out += kRedactedUrl;
      pos = end;
    } else if (auto n = scheme_length(s, pos)) {
      out += kRedactedUrl;
      pos = authority_end(s, pos + n + 3);
    } else if (auto flag = password_flag_length(s, pos)) {
      out.append(s.substr(pos, flag));
      pos += flag;
    } else if (auto end = keyed_value_end(s, pos, {"password", "token"})) {
      out += kRedacted;
      pos = end;
    } else if (starts_with_ci(s, pos, "user=")) {
      out += kRedacted;
      pos = value_end(s, pos + 5);
    } else if (starts_with_ci(s, pos, "secret")) {
      out += "secret=";
      out += kRedacted;
      pos = value_end(s, pos + 6);
      // "client_secret: abc": the value stands after the blank.
      if (s[pos - 1] == ':') pos = colon_value_end(s, pos);
    } else {
      pos = copy_char(s, pos, out);
    }
  }
  return shorten_with_ellipsis(out, 300);
}

std::string valid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  append_lossy_utf8(out, s);
  return out;
}

}  // namespace marovent::db
