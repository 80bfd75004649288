#include "util/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "util/os_error.hpp"

extern char** environ;

namespace marovent {
namespace {

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Both ends close on exec: only the dup2 of the file actions reaches the child, so children
// started at the same time by other threads never hold these pipes open.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) == 0) {
      read = fds[0];
      write = fds[1];
    }
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    close_fd(read);
    close_fd(write);
  }
  bool ok() const { return read >= 0; }
};

struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

// Whatever this process ignores or blocks (SIGPIPE, for one) is not passed on: the child starts
// as from a shell, so a writer whose reader is gone dies of SIGPIPE as tools expect.
struct SpawnAttributes {
  posix_spawnattr_t attr;
  SpawnAttributes() {
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attr); }
};

std::vector<std::string> child_environment(const ChildCommand& command) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    std::string_view name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& [key, value] : command.environment)
      if (key == name) replaced = true;
    for (const auto& key : command.unset)
      if (key == name) replaced = true;
    if (!replaced) env.emplace_back(entry);
  }
  for (const auto& [key, value] : command.environment) env.push_back(key + "=" + value);
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// The children being waited for, so that the program can end them when it closes.
struct RunningChildren {
  std::mutex mutex;
  std::set<pid_t> pids;
  bool closing = false;
};

RunningChildren& running() {
  static RunningChildren* children = new RunningChildren;  // outlives every thread
  return *children;
}

// Starts one child: stdin from `stdin_fd` (or /dev/null), stdout to `stdout_fd`, stderr to
// `stderr_fd`. Started and recorded under one lock, so that none escapes terminate_children.
Result<pid_t> spawn(const ChildCommand& command, int stdin_fd, int stdout_fd, int stderr_fd) {
  if (command.argv.empty()) return fail(os_error_text(EINVAL));
  FileActions files;
  if (stdin_fd >= 0)
    posix_spawn_file_actions_adddup2(&files.actions, stdin_fd, STDIN_FILENO);
  else
    posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&files.actions, stdout_fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&files.actions, stderr_fd, STDERR_FILENO);
  SpawnAttributes attributes;

  std::vector<std::string> args = command.argv;
  std::vector<std::string> env = child_environment(command);
  auto argv = pointers(args);
  auto envp = pointers(env);
  auto& children = running();
  std::lock_guard lock(children.mutex);
  if (children.closing) return fail("the program is closing");
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &files.actions, &attributes.attr, argv.data(), envp.data());
  if (rc != 0) return fail(os_error_text(rc));
  children.pids.insert(pid);
  return pid;
}

void kill_all(const std::vector<pid_t>& pids) {
  auto& children = running();
  std::lock_guard lock(children.mutex);
  for (pid_t pid : pids)
    if (children.pids.contains(pid)) ::kill(pid, SIGKILL);
}

void wait_for(pid_t pid, ChildOutput& output) {
  // Waited for without reaping first: the id leaves the list while it still names our child.
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  {
    auto& children = running();
    std::lock_guard lock(children.mutex);
    children.pids.erase(pid);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) output.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) output.term_signal = WTERMSIG(status);
}

// One stream the loop reads: kept up to its cap, the rest read and dropped.
struct Stream {
  int fd;
  std::string* sink;
  std::size_t cap;
};

// Past this size a capped text takes its whole cap at once.
constexpr std::size_t kWholeCapAfter = std::size_t{1} << 20;

// Appends what fits under `cap`. A small text grows as a string grows; past kWholeCapAfter (or
// when the next growth would pass the cap) it moves once into a block of exactly the cap (a
// string's own reserve would round up to twice its size). Pages of that block that are never
// written cost no memory, and no later growth holds the old and the new copy at once, as each
// doubling does: the cap bounds the memory as well as the text.
void keep_within_cap(std::string& sink, std::size_t cap, std::string_view bytes) {
  std::size_t keep = std::min(cap - std::min(cap, sink.size()), bytes.size());
  std::size_t size = sink.size();
  bool whole_cap = cap != kKeepAll && (size + keep > kWholeCapAfter ||
                                       std::max(2 * sink.capacity(), size + keep) > cap);
  if (size + keep > sink.capacity() && whole_cap) {
    std::string grown;
    grown.reserve(cap);
    grown.append(sink);
    sink.swap(grown);
  }
  sink.append(bytes.substr(0, keep));
}

// Reads every stream until each reports its end; false when the deadline passed first.
bool drain(std::vector<Stream>& streams,
           const std::optional<std::chrono::steady_clock::time_point>& deadline) {
  char buffer[65536];
  for (;;) {
    std::vector<pollfd> fds;
    std::vector<Stream*> open;
    for (auto& s : streams)
      if (s.fd >= 0) {
        fds.push_back({s.fd, POLLIN, 0});
        open.push_back(&s);
      }
    if (fds.empty()) return true;
    int timeout = -1;
    if (deadline) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline -
                                                               std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      timeout = static_cast<int>(std::min<long long>(left.count(), 60'000));
    }
    int ready = poll(fds.data(), fds.size(), timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return true;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      Stream& s = *open[i];
      ssize_t n = ::read(s.fd, buffer, sizeof buffer);
      if (n > 0) {
        keep_within_cap(*s.sink, s.cap, std::string_view(buffer, static_cast<std::size_t>(n)));
      } else if (n == 0 || errno != EINTR) {
        close_fd(s.fd);
      }
    }
  }
}

}  // namespace

Result<ChildOutput> run_child(const ChildCommand& command, const ChildStreams& streams) {
  Pipe out_pipe, err_pipe;
  if (!out_pipe.ok() || !err_pipe.ok()) return fail(os_error_text(errno));
  auto pid = spawn(command, streams.stdin_fd, out_pipe.write, err_pipe.write);
  if (!pid) return fail(std::move(pid.error()));
  // The parent's copies of the write ends must go, or the reads below never see the end.
  close_fd(out_pipe.write);
  close_fd(err_pipe.write);

  ChildOutput output;
  std::vector<Stream> open = {{out_pipe.read, &output.out, streams.out_cap},
                              {err_pipe.read, &output.err, streams.err_cap}};
  out_pipe.read = err_pipe.read = -1;  // the loop closes them
  if (!drain(open, streams.deadline)) {
    output.timed_out = true;
    kill_all({*pid});
    for (auto& s : open) close_fd(s.fd);
  }
  wait_for(*pid, output);
  return output;
}

PipelineOutput run_pipeline(const ChildCommand& first, const ChildCommand& second,
                            const ChildStreams& streams) {
  Pipe data, first_err, second_out, second_err;
  if (!data.ok() || !first_err.ok() || !second_out.ok() || !second_err.ok())
    return {fail(os_error_text(errno)), std::nullopt};
  auto first_pid = spawn(first, streams.stdin_fd, data.write, first_err.write);
  if (!first_pid) return {fail(std::move(first_pid.error())), std::nullopt};
  close_fd(data.write);
  close_fd(first_err.write);
  auto second_pid = spawn(second, data.read, second_out.write, second_err.write);
  // From here only the children hold the data pipe: when the second ends (or never started),
  // the first's next write meets no reader.
  close_fd(data.read);
  close_fd(second_out.write);
  close_fd(second_err.write);

  ChildOutput first_output, second_output;
  std::vector<Stream> open = {{first_err.read, &first_output.err, streams.err_cap}};
  first_err.read = -1;
  if (second_pid) {
    open.push_back({second_out.read, &second_output.out, streams.out_cap});
    open.push_back({second_err.read, &second_output.err, streams.err_cap});
    second_out.read = second_err.read = -1;
  }
  if (!drain(open, streams.deadline)) {
    first_output.timed_out = second_output.timed_out = true;
    std::vector<pid_t> pids = {*first_pid};
    if (second_pid) pids.push_back(*second_pid);
    kill_all(pids);
    for (auto& s : open) close_fd(s.fd);
  }
  PipelineOutput result{ChildOutput{}, std::nullopt};
  if (second_pid) {
    wait_for(*second_pid, second_output);
    result.second = std::move(second_output);
  } else {
    result.second = Result<ChildOutput>(fail(std::move(second_pid.error())));
  }
  wait_for(*first_pid, first_output);
  result.first = std::move(first_output);
  return result;
}

void terminate_children() {
  auto& children = running();
  std::lock_guard lock(children.mutex);
  children.closing = true;
  for (pid_t pid : children.pids) ::kill(pid, SIGTERM);
}

}  // namespace marovent
