#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "lib/dispatch.hpp"
#include "shell/reply_parts.hpp"

namespace marovent::shell {

// The page's view of one reply, always a fulfilment: the value's JSON text as a string, or
// an object {error: text}. WebKit's own rejection carries only a C string, which would end an
// error text at its first U+0000; strings built here carry every byte. Owned by the caller.
JSCValue* reply_value(JSCContext* js, const Result<std::string>& outcome);

// What a reply's text is: the JSON text of a value, or a part of a long reply, which the page
// joins with the others before it reads them and which therefore goes as it is.
enum class ReplyText { Json, Part };

// The reply channel of one page message, usable from any thread: the reply goes back on the
// main thread. A reply that is never sent is released on the main thread too. JSON text longer
// than kReplyPartBytes is held in `long_replies`, and the page is told how to take its parts,
// the first of which comes with what it is told ({parted, first}); shorter JSON text goes as
// ascii_json_text makes it.
ReplyFn make_ipc_reply(WebKitScriptMessageReply* reply, JSCContext* js,
                       std::weak_ptr<const void> shell_lifetime,
                       std::shared_ptr<ReplyParts> long_replies, ReplyText text);

}  // namespace marovent::shell
