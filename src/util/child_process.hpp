#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/result.hpp"

namespace marovent {

// What a child process left behind once it ended.
struct ChildOutput {
  std::optional<int> exit_code;  // none when a signal ended it
  std::string out;
  std::string err;

  bool succeeded() const { return exit_code == 0; }
};

struct ChildCommand {
  // The program (looked up on PATH when it holds no "/") and its arguments, each passed as it
  // is: nothing goes through a shell.
  std::vector<std::string> argv;
  // Set in the child on top of the process's own environment, replacing a variable of the same
  // name. Secrets go here, never into argv, where every user of the machine can read them.
  std::vector<std::pair<std::string, std::string>> environment;
};

// Starts the command with standard input on /dev/null, reads its standard output and standard
// error together until both close (so that neither pipe fills up and stalls the child) and waits
// for it to end. Fails with the system's text only when the program cannot be started.
Result<ChildOutput> run_child(const ChildCommand& command);

}  // namespace marovent
