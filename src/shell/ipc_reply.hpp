#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "lib/dispatch.hpp"

namespace marovent::shell {

// The reply channel of one page message, usable from any thread: the value's JSON text goes
// back as a string the page parses, an error as the error text; both on the main thread.
// A reply that is never sent is released on the main thread too.
ReplyFn make_ipc_reply(WebKitScriptMessageReply* reply, JSCContext* js,
                       std::weak_ptr<const void> shell_lifetime);

}  // namespace marovent::shell
