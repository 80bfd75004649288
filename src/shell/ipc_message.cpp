/*
 * Reads a page message into its command and arguments, putting both the outer text and any
 * arguments sent as text through one depth-limited parser whose refusals become one of two fixed
 * error texts.
 */
#include "shell/ipc_message.hpp"

#include "util/json_bounded.hpp"
#include "util/json_document.hpp"

namespace marovent::shell {
namespace {

// Equal limits would leave no level for the records around a cell value.
static_assert(kMaxMessageDepth > kMaxJsonDocumentDepth);

Result<Json> parse(std::string_view text) {
  auto value = parse_json_bounded(text, kMaxMessageDepth);
  if (!value)
    return fail(value.error() == JsonTextRefusal::TooDeep ? kMessageTooDeep : kInvalidMessage);
  return std::move(*value);
}

}  // namespace

Result<IpcMessage> read_ipc_message(std::string_view text) {
  auto invocation = parse(text);
  if (!invocation) return fail(std::move(invocation.error()));
  if (!invocation->is_object() || !invocation->contains("cmd") || !(*invocation)["cmd"].is_string())
    return fail(kInvalidMessage);
  IpcMessage message{(*invocation)["cmd"].get<std::string>(), Json()};
  if (auto args = invocation->find("args"); args != invocation->end())
    message.args = std::move(*args);
  if (message.args.is_string()) {
    auto parsed = parse(message.args.get_ref<const std::string&>());
    if (!parsed) return fail(std::move(parsed.error()));
    // The text "null" is refused here, while a message without args keeps null.
    if (!parsed->is_object()) return fail(kInvalidMessage);
    message.args = std::move(*parsed);
  }
  return message;
}

}  // namespace marovent::shell
