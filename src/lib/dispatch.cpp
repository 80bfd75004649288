#include "lib/dispatch.hpp"

#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>

#include <fmt/format.h>

#include "util/heap_release.hpp"

namespace marovent {

std::string reply_json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string command_not_found_text(std::string_view name) {
  return fmt::format("Command {} not found", name);
}

namespace {

Result<std::string> reply_of(const Command& command, const CommandContext& ctx, const Json& args) {
  try {
    auto value = command.body(ctx, args);
    if (!value) return fail(std::move(value.error()));
    if (auto* text = std::get_if<JsonText>(&*value)) return std::move(text->text);
    return reply_json_text(std::get<Json>(*value));
  } catch (const std::exception& e) {
    return fail(fmt::format("internal error in {}: {}", command.name, e.what()));
  } catch (...) {
    return fail(fmt::format("internal error in {}", command.name));
  }
}

}  // namespace

Result<std::string> run_command(const Command& command, const CommandContext& ctx,
                                const Json& args) {
  auto reply = reply_of(command, ctx, args);
  // The values the replies were made from are gone by now; what they took goes back. Counted
  // over replies: a large result taken a page at a time leaves as much behind as one reply.
  static std::atomic<std::size_t> replied_since_release{0};
  if (reply && replied_since_release.fetch_add(reply->size()) + reply->size() >= kLargeReplyBytes) {
    replied_since_release = 0;
    return_freed_heap();
  }
  return reply;
}

bool dispatch_command(const Registry& registry, const CommandContext& ctx, Invocation invocation,
                      ReplyFn reply, runtime::Executor& executor) {
  const Command* command = registry.find(invocation.name);
  if (!command) return false;
  if (command->mode == Mode::Sync) {
    reply(run_command(*command, ctx, invocation.args));
    return true;
  }
  // Shared with the task, so that a command whose thread cannot start is still answered.
  auto answer = std::make_shared<ReplyFn>(std::move(reply));
  try {
    executor.spawn([command, ctx, args = std::move(invocation.args), answer] {
      (*answer)(run_command(*command, ctx, args));
    });
  } catch (const std::exception& e) {
    (*answer)(fail(fmt::format("internal error in {}: {}", command->name, e.what())));
  }
  return true;
}

}  // namespace marovent
