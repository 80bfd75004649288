#include "util/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

extern char** environ;

namespace marovent {
namespace {

std::string system_text(int code) {
  return std::generic_category().message(code);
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
  ~Pipe() {
    close_read();
    close_write();
  }
  bool ok() const { return read >= 0; }
  void close_read() {
    if (read >= 0) ::close(read);
    read = -1;
  }
  void close_write() {
    if (write >= 0) ::close(write);
    write = -1;
  }
};

struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

std::vector<std::string> child_environment(const ChildCommand& command) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    std::string_view name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& [key, value] : command.environment)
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

// Reads both pipes until each reports its end.
void drain(Pipe& out_pipe, Pipe& err_pipe, ChildOutput& output) {
  char buffer[65536];
  while (out_pipe.read >= 0 || err_pipe.read >= 0) {
    pollfd fds[2] = {{out_pipe.read, POLLIN, 0}, {err_pipe.read, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    Pipe* pipes[2] = {&out_pipe, &err_pipe};
    std::string* sinks[2] = {&output.out, &output.err};
    for (int i = 0; i < 2; ++i) {
      if (pipes[i]->read < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(pipes[i]->read, buffer, sizeof buffer);
      if (n > 0)
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      else if (n == 0 || errno != EINTR)
        pipes[i]->close_read();
    }
  }
}

}  // namespace

Result<ChildOutput> run_child(const ChildCommand& command) {
  if (command.argv.empty()) return fail(system_text(EINVAL));
  Pipe out_pipe, err_pipe;
  if (!out_pipe.ok() || !err_pipe.ok()) return fail(system_text(errno));

  FileActions files;
  posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&files.actions, out_pipe.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&files.actions, err_pipe.write, STDERR_FILENO);

  std::vector<std::string> args = command.argv;
  std::vector<std::string> env = child_environment(command);
  auto argv = pointers(args);
  auto envp = pointers(env);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &files.actions, nullptr, argv.data(), envp.data());
  if (rc != 0) return fail(system_text(rc));
  // The parent's copies of the write ends must go, or the reads below never see the end.
  out_pipe.close_write();
  err_pipe.close_write();

  ChildOutput output;
  drain(out_pipe, err_pipe, output);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) output.exit_code = WEXITSTATUS(status);
  return output;
}

}  // namespace marovent
