#include "util/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "util/os_error.hpp"
#include "util/unique_fd.hpp"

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

// What a child does between vfork and exec, prepared before: the child shares this process's
// memory until it runs the tool, so it only makes system calls on what is here.
struct ExecPlan {
  char* const* argv;
  char* const* envp;
  int stdin_fd, stdout_fd, stderr_fd;  // each above 2, so that no dup2 below overwrites another
  const std::vector<int>* kept_fds;    // above 2 as well; kept at their numbers
  pid_t parent;
  // What kept the child from running the tool: written by the child, read here once it has
  // ended or run the tool, so never kept in a register across the vfork.
  volatile int error = 0;
};

// The tool's side: default signal dispositions and an empty mask (the caller's are not passed
// on), killed when this process ends, in a session of its own (no controlling terminal: no tool
// can ask the user on a terminal, nor get the terminal's signals), then the tool.
[[noreturn]] void become_tool(ExecPlan& plan) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &default_action, nullptr);
  // Asked before the check: this process may have ended between vfork and here.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != plan.parent || ::setsid() < 0 ||
      ::dup2(plan.stdin_fd, STDIN_FILENO) < 0 || ::dup2(plan.stdout_fd, STDOUT_FILENO) < 0 ||
      ::dup2(plan.stderr_fd, STDERR_FILENO) < 0) {
    plan.error = errno ? errno : ESRCH;
    ::_exit(127);
  }
  for (int fd : *plan.kept_fds) ::fcntl(fd, F_SETFD, 0);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execvpe(plan.argv[0], plan.argv, plan.envp);
  plan.error = errno;
  ::_exit(127);
}

// `fd` as a descriptor above 2 (a duplicate, owned by `held`, when it is one of 0 to 2, as it
// is when this process was started with a standard stream closed).
int above_standard(int fd, net::UniqueFd& held) {
  if (fd > STDERR_FILENO) return fd;
  held.reset(::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  return held.get();
}

// Starts one child: stdin from `stdin_fd` (or /dev/null), stdout to `stdout_fd`, stderr to
// `stderr_fd`. Started and recorded under one lock, so that none escapes terminate_children.
//
// The child is forked by the thread that will wait for it: PR_SET_PDEATHSIG fires when the
// thread that forked a child ends, not the process, and a run returns only once its children
// have ended, so that thread outlives them and the signal comes only with the process's end.
Result<pid_t> spawn(const ChildCommand& command, int stdin_fd, int stdout_fd, int stderr_fd) {
  if (command.argv.empty()) return fail(os_error_text(EINVAL));
  net::UniqueFd null_input;
  if (stdin_fd < 0) {
    null_input.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!null_input) return fail(os_error_text(errno));
    stdin_fd = null_input.get();
  }
  net::UniqueFd held_in, held_out, held_err;
  stdin_fd = above_standard(stdin_fd, held_in);
  stdout_fd = above_standard(stdout_fd, held_out);
  stderr_fd = above_standard(stderr_fd, held_err);
  if (stdin_fd < 0 || stdout_fd < 0 || stderr_fd < 0) return fail(os_error_text(errno));

  std::vector<std::string> args = command.argv;
  std::vector<std::string> env = child_environment(command);
  auto argv = pointers(args);
  auto envp = pointers(env);
  ExecPlan plan{argv.data(), envp.data(),       stdin_fd,  stdout_fd,
                stderr_fd,   &command.kept_fds, ::getpid()};
  auto& children = running();
  std::lock_guard lock(children.mutex);
  if (children.closing) return fail("the program is closing");
  // No handler of this process may run in the child before it has reset them all.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  pid_t pid = ::vfork();
  if (pid == 0) become_tool(plan);
  int fork_error = errno;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (pid < 0) return fail(os_error_text(fork_error));
  if (plan.error != 0) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return fail(os_error_text(plan.error));
  }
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
  std::function<void()> on_end = nullptr;  // once the stream has ended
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
        if (s.on_end) s.on_end();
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
                            const ChildStreams& streams, net::UniqueFd gate) {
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
  bool first_reaped = false;
  // The first's standard error ends as it exits: its outcome decides what the gate says.
  auto first_ended = [&] {
    wait_for(*first_pid, first_output);
    first_reaped = true;
    if (gate && !first_output.succeeded() && second_pid) kill_all({*second_pid});
    gate.reset();
  };
  std::vector<Stream> open = {{first_err.read, &first_output.err, streams.err_cap, first_ended}};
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
    gate.reset();
  }
  PipelineOutput result{ChildOutput{}, std::nullopt};
  if (second_pid) {
    wait_for(*second_pid, second_output);
    result.second = std::move(second_output);
  } else {
    result.second = Result<ChildOutput>(fail(std::move(second_pid.error())));
  }
  if (!first_reaped) wait_for(*first_pid, first_output);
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
