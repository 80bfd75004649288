#include "db/sql_split.hpp"

#include <algorithm>
#include <cstdint>

#include "util/utf8.hpp"

namespace marovent::db::sql_split {

namespace {

bool is_tag_char(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') ||
         c == U'_';
}

// The end of the run of tag characters that starts at `from`.
std::size_t tag_end(const std::u32string& chars, std::size_t from) {
  while (from < chars.size() && is_tag_char(chars[from])) ++from;
  return from;
}

std::uint64_t tag_hash(std::u32string_view tag) {
  std::uint64_t h = 1469598103934665603ull;
  for (char32_t c : tag) h = (h ^ c) * 1099511628211ull;
  // The table uses the low bits, which FNV alone leaves clustered for tags like t1, t2, ...
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  return h ^ (h >> 33);
}

// Every `$tag$` of the text, in text order, each linked to the next with the same tag. A `$`
// starts at most one: the tag characters after it, when a `$` follows them. An opening
// delimiter is itself in the list, so its closing search is a walk along its own chain, and
// delimiters are looked up by a cursor that only moves forward: no search goes back over text.
class DollarTags {
 public:
  explicit DollarTags(const std::u32string& chars) : chars_(chars) {
    for (std::size_t p = 0; p < chars.size(); ++p) {
      if (chars[p] != U'$') continue;
      std::size_t end = tag_end(chars, p + 1);
      if (end < chars.size() && chars[end] == U'$') delimiters_.push_back({p, end - p - 1, kNone});
      // The closing `$` may open the next delimiter, so the scan goes on from it.
      p = end - 1;
    }
    if (delimiters_.size() < kNoSlot) link_same_tags();
  }

  // The end of the run that the delimiter at `at` opens, as find_dollar_close gives it from the
  // end of that delimiter. Calls come with growing `at`.
  std::pair<bool, std::size_t> close(std::size_t at) {
    while (cursor_ < delimiters_.size() && delimiters_[cursor_].pos < at) ++cursor_;
    if (cursor_ == delimiters_.size() || delimiters_[cursor_].pos != at) return {false, 0};
    const Delimiter& open = delimiters_[cursor_];
    std::size_t body = at + open.tag_length + 2;
    if (delimiters_.size() >= kNoSlot) return find_dollar_close(chars_, body, tag_of(open));
    std::size_t i = open.next;
    while (i != kNone && delimiters_[i].pos < body) i = delimiters_[i].next;
    if (i == kNone) return {false, 0};
    return {true, delimiters_[i].pos + open.tag_length + 2};
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  struct Delimiter {
    std::size_t pos;  // of the opening `$`
    std::size_t tag_length;
    std::size_t next;  // the next delimiter with the same tag
  };
  // Half the width of a position, which keeps the table small; beyond that many delimiters
  // (a text of tens of gigabytes) they stay unlinked and each closing is searched directly.
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t last = kNoSlot;  // the latest delimiter seen with this tag
  };
  static constexpr std::uint32_t kNoSlot = UINT32_MAX;

  std::u32string_view tag_of(const Delimiter& d) const {
    return std::u32string_view(chars_).substr(d.pos + 1, d.tag_length);
  }

  // One open-addressed table over the tags, so a million distinct ones stay cheap.
  void link_same_tags() {
    std::size_t size = 16;
    while (size < 2 * delimiters_.size()) size *= 2;
    std::vector<Slot> slots(size);
    const std::size_t mask = size - 1;
    for (std::size_t d = 0; d < delimiters_.size(); ++d) {
      auto tag = tag_of(delimiters_[d]);
      std::uint64_t full = tag_hash(tag);
      auto hash = static_cast<std::uint32_t>(full >> 32);
      for (std::size_t i = full & mask;; i = (i + 1) & mask) {
        Slot& slot = slots[i];
        if (slot.last == kNoSlot) {
          slot = {hash, static_cast<std::uint32_t>(d)};
          break;
        }
        if (slot.hash == hash && tag_of(delimiters_[slot.last]) == tag) {
          delimiters_[slot.last].next = d;
          slot.last = d;
          break;
        }
      }
    }
  }

  const std::u32string& chars_;
  std::vector<Delimiter> delimiters_;
  std::size_t cursor_ = 0;
};

// The end of the quoted run that opens at `at`: after its closing quote, or the end of the text.
std::size_t quoted_end(const std::u32string& chars, std::size_t at, char32_t quote) {
  std::size_t pos = at + 1;
  while (pos < chars.size()) {
    if (chars[pos++] != quote) continue;
    if (pos < chars.size() && chars[pos] == quote)
      ++pos;
    else
      break;
  }
  return pos;
}

// The end of the comment that opens at `at` (`--` or `/*`), or `at` when none opens there.
// `closed` tells whether a block comment found its `*/`.
std::size_t comment_end(std::u32string_view chars, std::size_t at, bool& closed) {
  closed = true;
  if (at + 1 >= chars.size()) return at;
  if (chars[at] == U'-' && chars[at + 1] == U'-') {
    auto lf = chars.find(U'\n', at + 2);
    return lf == std::u32string_view::npos ? chars.size() : lf + 1;
  }
  if (chars[at] == U'/' && chars[at + 1] == U'*') {
    auto close = chars.find(U"*/", at + 2);
    if (close != std::u32string_view::npos) return close + 2;
    closed = false;
    return chars.size();
  }
  return at;
}

// A statement is a whole stretch of the text between semicolons, so it is kept as a range.
void flush(std::u32string_view chunk, std::vector<std::string>& out) {
  if (!has_executable_text(chunk)) return;
  std::size_t first = 0, last = chunk.size();
  while (first < last && is_space(chunk[first])) ++first;
  while (last > first && is_space(chunk[last - 1])) --last;
  std::string text;
  text.reserve(last - first);
  for (std::size_t i = first; i < last; ++i) append_utf8(text, chunk[i]);
  out.push_back(std::move(text));
}

}  // namespace

bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::vector<std::string> split_statements(std::string_view script) {
  const std::u32string chars = decode_code_points(script);
  const std::u32string_view view(chars);
  DollarTags tags(chars);
  std::vector<std::string> out;
  std::size_t statement = 0;  // where the current statement began
  std::size_t pos = 0;
  while (pos < chars.size()) {
    char32_t c = chars[pos];
    if (c == U'\'' || c == U'"' || c == U'`') {
      pos = quoted_end(chars, pos, c);
    } else if (c == U'$') {
      // A `$` that opens no closed run is a plain character; its tag is read as ordinary text.
      auto [found, end] = tags.close(pos);
      pos = found ? end : pos + 1;
    } else if (c == U';') {
      flush(view.substr(statement, pos - statement), out);
      statement = ++pos;
    } else {
      bool closed;
      std::size_t end = comment_end(view, pos, closed);
      pos = end == pos ? pos + 1 : end;
    }
  }
  flush(view.substr(statement), out);
  return out;
}

void copy_quoted(const std::u32string& chars, std::size_t& pos, std::u32string& buffer,
                 char32_t quote) {
  std::size_t end = quoted_end(chars, pos, quote);
  buffer.append(chars, pos, end - pos);
  pos = end;
}

std::pair<bool, std::size_t> find_dollar_close(const std::u32string& chars, std::size_t start,
                                               std::u32string_view tag) {
  std::u32string delimiter = U"$";
  delimiter.append(tag);
  delimiter.push_back(U'$');
  auto at = std::u32string_view(chars).find(delimiter, std::min(start, chars.size()));
  if (at == std::u32string_view::npos) return {false, 0};
  return {true, at + delimiter.size()};
}

bool has_executable_text(std::u32string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (is_space(text[pos])) {
      ++pos;
      continue;
    }
    bool closed;
    std::size_t end = comment_end(text, pos, closed);
    if (end == pos) return true;
    if (!closed) return false;
    pos = end;
  }
  return false;
}

bool has_executable_text(std::string_view text) {
  return has_executable_text(std::u32string_view(decode_code_points(text)));
}

}  // namespace marovent::db::sql_split
