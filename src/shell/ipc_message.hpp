#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent::shell {

inline constexpr const char* kInvalidMessage = "invalid message: expected {cmd, args}";
inline constexpr const char* kMessageTooDeep = "invalid message: nested too deeply";

// How deep a message may nest arrays and objects: a cell value as deep as the grid reads one
// (kMaxJsonDocumentDepth) with room for the request records around it. Deeper ones are refused
// before they are built, since every copy of a value recurses.
inline constexpr std::size_t kMaxMessageDepth = 1024;

// One page message: a command (or plug-in operation) and its arguments.
struct IpcMessage {
  std::string cmd;
  Json args;  // an object, or null when the page sent none
};

// Reads the JSON text of a page message {cmd, args}. The arguments come as an object or as the
// JSON text of one (the interface sends them so). A message that is not of that form fails with
// kInvalidMessage, one that nests deeper than kMaxMessageDepth with kMessageTooDeep.
Result<IpcMessage> read_ipc_message(std::string_view text);

}  // namespace marovent::shell
