#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent::shell {

// WebKit hands a reply to the page in one task on the page's thread, at tens of milliseconds a
// megabyte: a 20 MB cell value stopped its frames for half a second. A reply longer than this
// is held here and taken by the page a part at a time, each part its own short task.
inline constexpr std::size_t kReplyPartBytes = std::size_t{1} << 20;

// The page's request for one part: {id, index}. Its reply is the part's text as it is.
inline constexpr const char* kReplyPartCommand = "shell:reply_part";

inline constexpr const char* kReplyPartGone = "the rest of this reply is no longer held";
inline constexpr const char* kReplyPartTaken = "this part of the reply was already taken";

// A long reply cut for the page. Where the reply is one JSON string, the parts are of the
// string's own text, so that the page has nothing left to parse.
struct PartedReply {
  std::vector<std::string> parts;
  bool is_string = false;
};

// `text` cut into pieces of at most `max_bytes`, each ending on a whole UTF-8 character.
std::vector<std::string> utf8_parts(const std::string& text, std::size_t max_bytes);

// The reply's JSON text cut for the page.
PartedReply parted_reply(std::string json_text, std::size_t max_bytes = kReplyPartBytes);

// The long replies the page is still taking, usable from any thread. Each goes once every part
// of it is taken. The parts not yet taken are bounded in bytes: beyond the bound the oldest
// replies go (a page that went away mid-reply), never the newest, which the page is about to
// take.
class ReplyParts {
 public:
  static constexpr std::size_t kHeldBytes = std::size_t{256} << 20;

  explicit ReplyParts(std::size_t max_held_bytes = kHeldBytes) : max_held_bytes_(max_held_bytes) {}

  // Holds `reply`; answers what the page is told of it: {parted: {id, parts, string}}.
  Json hold(PartedReply reply);
  // The part the request {id, index} names; a part is handed over once.
  Result<std::string> take(const Json& request);
  // The bytes of the parts not yet taken.
  std::size_t held_bytes();

 private:
  struct Held {
    std::vector<std::string> parts;
    std::vector<bool> taken;
    std::size_t untaken_parts = 0;
    std::size_t untaken_bytes = 0;
  };
  void drop(std::map<std::uint64_t, Held>::iterator reply);

  const std::size_t max_held_bytes_;
  std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  std::size_t held_bytes_ = 0;
  // In the order held: the smallest id is the oldest.
  std::map<std::uint64_t, Held> held_;
};

}  // namespace marovent::shell
