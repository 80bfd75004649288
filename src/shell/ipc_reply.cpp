#include "shell/ipc_reply.hpp"

#include "shell/main_thread.hpp"

namespace marovent::shell {

namespace {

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

void send(const PendingReply& pending, const Result<std::string>& outcome) {
  JSCValue* value = reply_value(pending.js, outcome);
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
                       std::weak_ptr<const void> shell_lifetime) {
  std::shared_ptr<PendingReply> pending(
      new PendingReply{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(js))},
      release);
  return [pending, shell_lifetime](Result<std::string> outcome) {
    run_on_main([pending, shell_lifetime, outcome = std::move(outcome)] {
      if (shell_lifetime.lock()) send(*pending, outcome);
    });
  };
}

}  // namespace marovent::shell
