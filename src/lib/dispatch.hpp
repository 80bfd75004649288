#pragma once

#include <functional>
#include <string>

#include "lib/registry.hpp"
#include "runtime/executor.hpp"

namespace marovent {

// The reply to one invocation: the JSON text of the value, or the error text.
using ReplyFn = std::function<void(Result<std::string>)>;

struct Invocation {
  std::string name;
  Json args;  // the argument object as the page sent it
};

// Serves one invocation. Returns false when no command has that name (the shell then replies
// "Command {} not found"). Synchronous commands run and reply before it returns; asynchronous
// ones are handed to the executor and reply from its thread, so `reply` must be thread-safe.
bool dispatch_command(const Registry& registry, const CommandContext& ctx, Invocation invocation,
                      ReplyFn reply, runtime::Executor& executor);

// Runs a command body, turning an escaped exception (a bug) into an error reply.
Result<std::string> run_command(const Command& command, const CommandContext& ctx,
                                const Json& args);

// A reply value as the page receives it. Invalid UTF-8 from a driver must not abort the reply:
// it is replaced.
std::string reply_json_text(const Json& value);

std::string command_not_found_text(std::string_view name);

}  // namespace marovent
