/*
 * Cuts a long reply into parts and holds them until the page has asked for each. parted_reply
 * makes the parts, hold stores them under a fresh id and returns the note for the page, and take
 * hands them over in whatever order they are requested. One mutex guards the map and the byte
 * total, which must change together.
 */
#include "shell/reply_parts.hpp"

#include <algorithm>
#include <utility>

namespace marovent::shell {

namespace {

// UTF-8 bytes after a character's first have the form 10xxxxxx.
bool continuation_byte(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

std::vector<std::string> utf8_parts(const std::string& text, std::size_t max_bytes) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at < text.size()) {
    // With max_bytes 2, "a€" (1 + 3 bytes) first ends at 2, inside the euro sign, and backs up to
    // 1; the next part cannot back up and grows to all 3 bytes. max_bytes must be at least 1, or
    // the loop would not advance.
    std::size_t end = std::min(text.size(), at + max_bytes);
    // A character's bytes stay in one part; a part shorter than one character takes it whole.
    std::size_t cut = end;
    while (cut < text.size() && cut > at && continuation_byte(text[cut])) --cut;
    if (cut == at) {
      cut = end;
      while (cut < text.size() && continuation_byte(text[cut])) ++cut;
    }
    parts.emplace_back(text, at, cut - at);
    at = cut;
  }
  return parts;
}

PartedReply parted_reply(std::string json_text, std::size_t max_bytes) {
  if (json_text.starts_with('"')) {
    // A string whose escapes do not read (a lone surrogate) stays JSON text for the page.
    Json value = Json::parse(json_text, nullptr, false);
    if (value.is_string())
      return {utf8_parts(value.get_ref<const std::string&>(), max_bytes), true};
  }
  return {utf8_parts(json_text, max_bytes), false};
}

Json ReplyParts::hold(PartedReply reply) {
  Held held;
  held.parts = std::move(reply.parts);
  held.taken.assign(held.parts.size(), false);
  held.untaken_parts = held.parts.size();
  for (const auto& part : held.parts) held.untaken_bytes += part.size();

  std::lock_guard lock(mutex_);
  std::uint64_t id = next_id_++;
  // Built before held is moved into the map, while its parts can still be counted.
  Json told = {{"parted", {{"id", id}, {"parts", held.parts.size()}, {"string", reply.is_string}}}};
  // With a bound of 100 and 60 held, adding 70 makes 130: the older reply goes and 70 remains. A
  // single reply above the bound stays.
  held_bytes_ += held.untaken_bytes;
  held_.emplace(id, std::move(held));
  while (held_bytes_ > max_held_bytes_ && held_.size() > 1) drop(held_.begin());
  return told;
}

namespace {

// A negative number would wrap to a huge one when read as unsigned.
bool counted(const Json& request, const char* name) {
  auto found = request.find(name);
  return found != request.end() && found->is_number_integer() && found->get<std::int64_t>() >= 0;
}

}  // namespace

Result<std::string> ReplyParts::take(const Json& request) {
  if (!request.is_object() || !counted(request, "id") || !counted(request, "index"))
    return fail("invalid reply part request: expected {id, index}");
  auto id = request["id"].get<std::uint64_t>();
  auto index = request["index"].get<std::size_t>();
  std::lock_guard lock(mutex_);
  auto found = held_.find(id);
  if (found == held_.end() || index >= found->second.parts.size()) return fail(kReplyPartGone);
  Held& held = found->second;
  // A moved-from part reads as empty: handed over again, it would join silently into a value
  // with a piece missing.
  if (held.taken[index]) return fail(kReplyPartTaken);
  held.taken[index] = true;
  std::string part = std::move(held.parts[index]);
  --held.untaken_parts;
  // Sizes are read from part, as the held string has been moved from.
  held.untaken_bytes -= part.size();
  held_bytes_ -= part.size();
  if (held.untaken_parts == 0) held_.erase(found);
  return part;
}

std::size_t ReplyParts::held_bytes() {
  std::lock_guard lock(mutex_);
  return held_bytes_;
}

// The caller holds mutex_. Only untaken bytes are subtracted, since take has already deducted the
// others.
void ReplyParts::drop(std::map<std::uint64_t, Held>::iterator reply) {
  held_bytes_ -= reply->second.untaken_bytes;
  held_.erase(reply);
}

}  // namespace marovent::shell
