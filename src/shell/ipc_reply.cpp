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

void send(const PendingReply& pending, const Result<std::string>& outcome) {
  if (outcome) {
    JSCValue* text = jsc_value_new_string(pending.js, outcome->c_str());
    webkit_script_message_reply_return_value(pending.reply, text);
    g_object_unref(text);
  } else {
    webkit_script_message_reply_return_error_message(pending.reply, outcome.error().c_str());
  }
}

}  // namespace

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
