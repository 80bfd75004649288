#pragma once

#include <chrono>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/result.hpp"
#include "util/unique_fd.hpp"

namespace marovent {

// What a child process left behind once it ended.
struct ChildOutput {
  std::optional<int> exit_code;    // none when a signal ended it
  std::optional<int> term_signal;  // the signal that ended it
  bool timed_out = false;          // killed at the run's deadline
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
  // Left out of the child's environment.
  std::vector<std::string> unset = {};
  // Descriptors the child keeps at their numbers (each above 2, open until the run ends); every
  // other descriptor of this process is closed on exec.
  std::vector<int> kept_fds = {};
};

inline constexpr std::size_t kKeepAll = std::numeric_limits<std::size_t>::max();

// How a run treats its streams. Output beyond a cap is still read, and dropped, so that the
// child never stalls on a full pipe.
struct ChildStreams {
  int stdin_fd = -1;  // standard input from this descriptor (kept by the caller); -1: /dev/null
  std::size_t out_cap = kKeepAll;
  std::size_t err_cap = kKeepAll;
  // Past it every child of the run is killed and marked timed_out.
  std::optional<std::chrono::steady_clock::time_point> deadline;
};

// Starts the command, reads its standard output and standard error in one loop until both
// close, and waits for it to end. A child belongs to this program: it starts with default
// signal dispositions and an empty signal mask, in a session of its own (no controlling
// terminal), with standard input from /dev/null unless one is given, and it is killed when this
// process ends, however it ends. A run returns only once its children have ended. Fails only
// when the program cannot be started: "{text} (os error {n})".
Result<ChildOutput> run_child(const ChildCommand& command, const ChildStreams& streams = {});

// Two children joined by a pipe: the first's standard output is the second's standard input,
// never read here. Both children's other streams are read in one loop (caps of `streams`
// apply to each; stdin_fd feeds the first). When the first cannot be started the second is
// not; when the second cannot be started the first finds its reader gone (SIGPIPE).
// `gate`, when given, is the write end of a pipe whose read end the second holds: it is closed
// once the first has ended with success, and when the first fails the second is killed before
// it is closed, so that a second that reads the gate to its end before it commits anything
// never commits the part of an input that ended early.
struct PipelineOutput {
  Result<ChildOutput> first;
  std::optional<Result<ChildOutput>> second;  // none when it was never tried
};
PipelineOutput run_pipeline(const ChildCommand& first, const ChildCommand& second,
                            const ChildStreams& streams = {}, net::UniqueFd gate = {});

// At exit: every child that a run is waiting for gets SIGTERM, and later starts are refused,
// so that the threads waiting for them end and can be joined.
void terminate_children();

}  // namespace marovent
