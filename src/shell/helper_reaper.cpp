#include "shell/helper_reaper.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string_view>

namespace marovent::shell {

namespace {

// What the program tells the reaper about one helper.
struct Helper {
  pid_t pid;
  unsigned long long start_time;  // in clock ticks since boot, as /proc gives it
};

struct ProcessStat {
  pid_t parent;
  unsigned long long start_time;
  std::array<char, 16> name;  // the kernel keeps 15 characters
};

// Fields of /proc/{pid}/stat, read with plain system calls into a buffer on the stack (the
// reaper uses this too). The name sits in brackets and may hold blanks; the fields after the
// last closing bracket are counted from the state, the third.
std::optional<ProcessStat> read_stat(pid_t pid) {
  char path[32] = "/proc/";
  char digits[16];
  int length = 0;
  for (unsigned value = static_cast<unsigned>(pid); length == 0 || value > 0; value /= 10)
    digits[length++] = static_cast<char>('0' + value % 10);
  char* at = path + 6;
  while (length > 0) *at++ = digits[--length];
  std::memcpy(at, "/stat", 6);

  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char text[1024];
  ssize_t size = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (size <= 0) return std::nullopt;
  std::string_view stat(text, static_cast<std::size_t>(size));
  auto open = stat.find('(');
  auto close = stat.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    return std::nullopt;

  ProcessStat out{};
  std::string_view name = stat.substr(open + 1, close - open - 1);
  std::memcpy(out.name.data(), name.data(), std::min(name.size(), out.name.size() - 1));
  int field = 3;
  std::size_t i = close + 2;
  auto number = [&] {
    unsigned long long value = 0;
    while (i < stat.size() && stat[i] >= '0' && stat[i] <= '9')
      value = value * 10 + (stat[i++] - '0');
    return value;
  };
  while (i < stat.size() && field <= 22) {
    if (field == 4) out.parent = static_cast<pid_t>(number());
    if (field == 22) out.start_time = number();
    while (i < stat.size() && stat[i] != ' ') ++i;
    ++i;
    ++field;
  }
  if (field <= 22) return std::nullopt;
  return out;
}

// ---- The reaper --------------------------------------------------------------------------

constexpr std::size_t kMostHelpers = 256;
constexpr int kReaperFd = 3;

[[noreturn]] void run_reaper(int fd) {
  prctl(PR_SET_NAME, "marovent-reaper");
  // What a terminal sends the whole group must not end the reaper before the program.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
    sigaction(signal, &ignore, nullptr);
  // Nothing of the program's stays open here: its output pipes end when the program does.
  if (fd != kReaperFd) {
    ::dup2(fd, kReaperFd);
    ::close(fd);
  }
  ::close_range(kReaperFd + 1, ~0U, 0);
  int null = ::open("/dev/null", O_RDWR);
  for (int standard = 0; standard < 3; ++standard) ::dup2(null, standard);
  if (null > 2) ::close(null);

  static std::array<Helper, kMostHelpers> helpers;
  std::size_t count = 0;
  for (;;) {
    Helper helper;
    ssize_t got = ::recv(kReaperFd, &helper, sizeof helper, MSG_WAITALL);
    if (got < 0 && errno == EINTR) continue;
    if (got != static_cast<ssize_t>(sizeof helper)) break;  // the program is gone
    if (count < helpers.size()) helpers[count++] = helper;
  }
  for (std::size_t i = 0; i < count; ++i) {
    auto stat = read_stat(helpers[i].pid);
    if (stat && stat->start_time == helpers[i].start_time) ::kill(helpers[i].pid, SIGKILL);
  }
  ::_exit(0);
}

// ---- The program's side --------------------------------------------------------------------

int reaper_fd = -1;
std::set<pid_t> handed_over;

// Every running child of this process that WebKit started and the reaper does not know yet;
// `seen` is told the name of each.
template <class Seen>
void hand_over_new_helpers(Seen&& seen) {
  if (reaper_fd < 0) return;
  DIR* proc = ::opendir("/proc");
  if (!proc) return;
  const pid_t self = ::getpid();
  while (dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || handed_over.contains(static_cast<pid_t>(pid)))
      continue;
    auto stat = read_stat(static_cast<pid_t>(pid));
    std::string_view name = stat ? std::string_view(stat->name.data()) : std::string_view();
    if (!stat || stat->parent != self || !name.starts_with("WebKit")) continue;
    Helper helper{static_cast<pid_t>(pid), stat->start_time};
    if (::send(reaper_fd, &helper, sizeof helper, MSG_NOSIGNAL) != sizeof helper) continue;
    handed_over.insert(helper.pid);
    seen(name);
  }
  ::closedir(proc);
}

// A launch is announced just before the web process starts (the first one comes with the
// network process): they are looked for until found, for a while at most.
constexpr guint kLookEveryMs = 25;
constexpr gint64 kLookForUs = 10 * G_USEC_PER_SEC;
gint64 look_until = 0;
guint looking = 0;
bool web_process_found = false;
bool network_process_found = false;

gboolean look_again(gpointer) {
  hand_over_new_helpers([](std::string_view name) {
    if (name.starts_with("WebKitWebProces")) web_process_found = true;
    if (name.starts_with("WebKitNetworkPr")) network_process_found = true;
  });
  if ((web_process_found && network_process_found) || g_get_monotonic_time() > look_until) {
    looking = 0;
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

void on_launch(WebKitWebContext*, gpointer) {
  look_until = g_get_monotonic_time() + kLookForUs;
  web_process_found = false;
  if (looking == 0) looking = g_timeout_add(kLookEveryMs, look_again, nullptr);
}

}  // namespace

void start_helper_reaper() {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    run_reaper(ends[1]);
  }
  ::close(ends[1]);
  if (pid < 0) {
    ::close(ends[0]);
    return;
  }
  reaper_fd = ends[0];
}

void reap_helpers_of(WebKitWebContext* context) {
  g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(on_launch), nullptr);
}

}  // namespace marovent::shell
