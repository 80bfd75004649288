#include "db/sql_split.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "util/utf8.hpp"

namespace marovent::db::sql_split {

namespace {

bool is_tag_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The character at `pos` and its length in the view's units; an ill-formed UTF-8 sequence reads
// as U+FFFD, as decoding gives it.
std::pair<char32_t, std::size_t> char_at(std::u32string_view chars, std::size_t pos) {
  return {chars[pos], 1};
}
std::pair<char32_t, std::size_t> char_at(std::string_view bytes, std::size_t pos) {
  auto lead = static_cast<unsigned char>(bytes[pos]);
  if (lead < 0x80) return {lead, 1};
  auto step = utf8_step(bytes, pos);
  if (!step.valid) return {U'\uFFFD', step.length};
  char32_t c = lead & (0x7F >> step.length);
  for (std::size_t i = 1; i < step.length; ++i)
    c = (c << 6) | (static_cast<unsigned char>(bytes[pos + i]) & 0x3F);
  return {c, step.length};
}

std::uint64_t tag_hash(std::string_view tag) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : tag) h = (h ^ c) * 1099511628211ull;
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
  explicit DollarTags(std::string_view text) : text_(text) {
    // Counted first, so the list is filled without regrowing it.
    std::size_t count = 0;
    each_delimiter([&](std::size_t, std::size_t) { ++count; });
    delimiters_.reserve(count);
    each_delimiter([&](std::size_t pos, std::size_t tag_length) {
      delimiters_.push_back({pos, tag_length, kNone});
    });
    if (delimiters_.size() < kNoSlot) link_same_tags();
  }

  // The end of the run that the delimiter at `at` opens: just after its closing delimiter.
  // Calls come with growing `at`.
  std::pair<bool, std::size_t> close(std::size_t at) {
    while (cursor_ < delimiters_.size() && delimiters_[cursor_].pos < at) ++cursor_;
    if (cursor_ == delimiters_.size() || delimiters_[cursor_].pos != at) return {false, 0};
    const Delimiter& open = delimiters_[cursor_];
    std::size_t body = at + open.tag_length + 2;
    if (delimiters_.size() >= kNoSlot) {
      auto delimiter = text_.substr(at, open.tag_length + 2);
      auto found = text_.find(delimiter, body);
      if (found == std::string_view::npos) return {false, 0};
      return {true, found + delimiter.size()};
    }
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

  // Calls `f(pos, tag_length)` for each delimiter in text order.
  template <class F>
  void each_delimiter(F&& f) const {
    for (auto p = text_.find('$'); p != std::string_view::npos; p = text_.find('$', p)) {
      std::size_t end = p + 1;
      while (end < text_.size() && is_tag_char(static_cast<unsigned char>(text_[end]))) ++end;
      if (end < text_.size() && text_[end] == '$') f(p, end - p - 1);
      // The closing `$` may open the next delimiter, so the scan goes on from it.
      p = end;
    }
  }

  std::string_view tag_of(const Delimiter& d) const {
    return text_.substr(d.pos + 1, d.tag_length);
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

  std::string_view text_;
  std::vector<Delimiter> delimiters_;
  std::size_t cursor_ = 0;
};

// The end of the quoted run that opens at `at`: after its closing quote, or the end of the text.
template <class View>
std::size_t quoted_end(View text, std::size_t at, typename View::value_type quote) {
  std::size_t pos = at + 1;
  while (true) {
    pos = text.find(quote, pos);
    if (pos == View::npos) return text.size();
    ++pos;
    if (pos < text.size() && text[pos] == quote)
      ++pos;
    else
      return pos;
  }
}

// The end of the comment that opens at `at` (`--` or `/*`), or `at` when none opens there.
// `closed` tells whether a block comment found its `*/`.
template <class View>
std::size_t comment_end(View text, std::size_t at, bool& closed) {
  using Char = typename View::value_type;
  closed = true;
  if (at + 1 >= text.size()) return at;
  if (text[at] == Char('-') && text[at + 1] == Char('-')) {
    auto lf = text.find(Char('\n'), at + 2);
    return lf == View::npos ? text.size() : lf + 1;
  }
  if (text[at] == Char('/') && text[at + 1] == Char('*')) {
    const Char end[] = {Char('*'), Char('/')};
    auto close = text.find(View(end, 2), at + 2);
    if (close != View::npos) return close + 2;
    closed = false;
    return text.size();
  }
  return at;
}

template <class View>
bool executable(View text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto [c, length] = char_at(text, pos);
    if (is_space(c)) {
      pos += length;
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

// The characters the splitting loop stops at; everything else is passed over.
constexpr std::array<bool, 256> kStops = [] {
  std::array<bool, 256> stops{};
  for (unsigned char c : std::string_view("'\"`$;-/")) stops[c] = true;
  return stops;
}();

// A statement is a whole stretch of well-formed text between semicolons, kept trimmed.
void flush(std::string_view chunk, std::vector<std::string>& out) {
  if (!executable(chunk)) return;
  std::size_t first = 0, last = chunk.size();
  while (first < last) {
    auto [c, length] = char_at(chunk, first);
    if (!is_space(c)) break;
    first += length;
  }
  while (last > first) {
    std::size_t lead = last - 1;  // back over continuation bytes to the character's first
    while (lead > first && (static_cast<unsigned char>(chunk[lead]) & 0xC0) == 0x80) --lead;
    if (!is_space(char_at(chunk, lead).first)) break;
    last = lead;
  }
  out.emplace_back(chunk.substr(first, last - first));
}

}  // namespace

bool is_space(char32_t c) {
  return is_white_space(c);
}

// The rules look only at ASCII characters, and no byte of a multi-byte UTF-8 character is one,
// so the script is walked as bytes: the same runs are found as over code points, without
// decoding. Ill-formed text is first repaired as decoding would repair it.
std::vector<std::string> split_statements(std::string_view script) {
  std::string repaired;
  if (!is_valid_utf8(script)) {
    append_lossy_utf8(repaired, script);
    script = repaired;
  }
  DollarTags tags(script);
  // At most one statement per semicolon and one after the last. Reserved at once (pages never
  // written cost nothing), then given back when quotes and bodies held most of them.
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(std::count(script.begin(), script.end(), ';')) + 1);
  std::size_t statement = 0;  // where the current statement began
  std::size_t pos = 0;
  const std::size_t size = script.size();
  while (pos < size) {
    while (pos < size && !kStops[static_cast<unsigned char>(script[pos])]) ++pos;
    if (pos == size) break;
    char c = script[pos];
    if (c == '\'' || c == '"' || c == '`') {
      pos = quoted_end(script, pos, c);
    } else if (c == '$') {
      // A `$` that opens no closed run is a plain character; its tag is read as ordinary text.
      auto [found, end] = tags.close(pos);
      pos = found ? end : pos + 1;
    } else if (c == ';') {
      flush(script.substr(statement, pos - statement), out);
      statement = ++pos;
    } else {
      bool closed;
      std::size_t end = comment_end(script, pos, closed);
      pos = end == pos ? pos + 1 : end;
    }
  }
  flush(script.substr(statement), out);
  if (out.capacity() > 2 * out.size() + 16) out.shrink_to_fit();
  return out;
}

void copy_quoted(const std::u32string& chars, std::size_t& pos, std::u32string& buffer,
                 char32_t quote) {
  std::size_t end = quoted_end(std::u32string_view(chars), pos, quote);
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
  return executable(text);
}

bool has_executable_text(std::string_view text) {
  return executable(text);
}

}  // namespace marovent::db::sql_split
