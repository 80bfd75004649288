#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "util/json.hpp"
#include "util/result.hpp"

namespace marovent {

class AppState;
class AppHandle;

enum class Mode { Sync, Async };

// What a command may be given besides its arguments.
struct CommandContext {
  AppState* state = nullptr;
  AppHandle* handle = nullptr;
};

// A reply that a command has already written as JSON text (a page of rows written cell by cell
// rather than built as a tree); it reaches the page unchanged.
struct JsonText {
  std::string text;
};

// What a command answers: a value to serialise, or its JSON text.
using Reply = std::variant<Json, JsonText>;

// Runs a command on an argument object: extraction and the handler in one.
using CommandBody = std::function<Result<Reply>(const CommandContext&, const Json& args)>;

// One argument of a command, as the page must send it.
struct CommandArgKey {
  std::string key;
  bool optional = false;  // may be absent or null
};

struct Command {
  std::string name;
  Mode mode = Mode::Sync;
  CommandBody body;
  std::vector<CommandArgKey> args;  // in extraction order
};

// The fixed table of the program's commands, matched by exact, case-sensitive name.
class Registry {
 public:
  void add(Command command);
  const Command* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  std::unordered_map<std::string, Command> commands_;
  std::vector<std::string> order_;
};

}  // namespace marovent
