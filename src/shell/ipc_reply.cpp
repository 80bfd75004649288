/*
 * Carries one answer from the thread that produced it back to the page. The text is cut or escaped
 * on the answering thread, and a task run on the main thread then builds the JavaScript value and
 * sends it. Both stages share one PendingReply, which keeps the reply and its context alive until
 * the last of them is done.
 */
#include "shell/ipc_reply.hpp"

#include "shell/ascii_reply.hpp"
#include "shell/main_thread.hpp"

namespace marovent::shell {

namespace {

// Holds one counted reference to each object, given back in release.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* js;
};

void release(PendingReply* pending) {
  run_on_main([pending] {
    webkit_script_message_reply_unref(pending->reply);
    g_object_unref(pending->js);
    delete pending;
  });
}

JSCValue* string_value(JSCContext* js, const std::string& text) {
  GBytes* bytes = g_bytes_new(text.data(), text.size());
  JSCValue* value = jsc_value_new_string_from_bytes(js, bytes);
  g_bytes_unref(bytes);
  return value;
}

// Uses up the caller's reference to `value`.
void send(const PendingReply& pending, JSCValue* value) {
  webkit_script_message_reply_return_value(pending.reply, value);
  g_object_unref(value);
}

}  // namespace

JSCValue* reply_value(JSCContext* js, const Result<std::string>& outcome) {
  if (outcome) return string_value(js, *outcome);
  JSCValue* reply = jsc_value_new_object(js, nullptr, nullptr);
  JSCValue* text = string_value(js, outcome.error());
  jsc_value_object_set_property(reply, "error", text);
  g_object_unref(text);
  return reply;
}

ReplyFn make_ipc_reply(WebKitScriptMessageReply* reply, JSCContext* js,
                       std::weak_ptr<const void> shell_lifetime,
                       std::shared_ptr<ReplyParts> long_replies, ReplyText text) {
  // Copies of the returned function and the tasks it queues share this; whichever goes last, on
  // whatever thread, triggers release.
  std::shared_ptr<PendingReply> pending(
      new PendingReply{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(js))},
      release);
  return [pending, shell_lifetime, long_replies, text](Result<std::string> outcome) {
    // Cut and escaped here, on the thread that answered, rather than on the main one.
    if (outcome && text == ReplyText::Json && outcome->size() > kReplyPartBytes) {
      Json told = long_replies->hold(parted_reply(std::move(*outcome)));
      // The first part goes with the answer: the page would ask for it at once, a round trip
      // through both processes' main threads spent waiting.
      Result<std::string> first = long_replies->take({{"id", told["parted"]["id"]}, {"index", 0}});
      run_on_main([pending, shell_lifetime, told = told.dump(), first = std::move(first)] {
        // The shell may have gone while the task waited in the main loop; then nothing is sent.
        if (!shell_lifetime.lock()) return;
        JSCValue* value = jsc_value_new_from_json(pending->js, told.c_str());
        // If the first part could not be taken, the page still gets the description of the parts,
        // without "first".
        if (first) {
          JSCValue* part = string_value(pending->js, *first);
          jsc_value_object_set_property(value, "first", part);
          g_object_unref(part);
        }
        send(*pending, value);
      });
      return;
    }
    if (outcome && text == ReplyText::Json) *outcome = ascii_json_text(std::move(*outcome));
    run_on_main([pending, shell_lifetime, outcome = std::move(outcome)] {
      if (shell_lifetime.lock()) send(*pending, reply_value(pending->js, outcome));
    });
  };
}

}  // namespace marovent::shell
