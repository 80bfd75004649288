#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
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

// The long replies the page is still taking, usable from any thread. Each goes once its last
// part is taken; the oldest go beyond kHeldReplies (a page that went away mid-reply).
class ReplyParts {
 public:
  static constexpr std::size_t kHeldReplies = 64;

  // Holds `reply`; answers what the page is told of it: {parted: {id, parts, string}}.
  Json hold(PartedReply reply);
  // The part the request {id, index} names.
  Result<std::string> take(const Json& request);

 private:
  std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, std::vector<std::string>> held_;
  std::deque<std::uint64_t> order_;
};

}  // namespace marovent::shell
