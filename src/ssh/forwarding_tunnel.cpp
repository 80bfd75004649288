#include "ssh/forwarding_tunnel.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <cerrno>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "ssh/forward_client.hpp"

namespace marovent::ssh {

namespace {

// While clients are forwarded the session is also pumped this often; every change is already
// signalled, so this only bounds the cost of one that was not.
constexpr int kBusyPumpMs = 1000;

// The threads of all tunnels: those still running, and those that ended but were not joined.
struct LiveThreads {
  using Running = std::list<std::thread>::iterator;
  std::mutex mutex;
  std::condition_variable ended;
  std::list<std::thread> running;
  std::vector<std::thread> finished;
};

LiveThreads& live_threads() {
  static LiveThreads* threads = new LiveThreads;  // never destroyed: threads may outlive main
  return *threads;
}

// Joins threads that have left their body; they only have to finish ending.
void join_all(std::vector<std::thread> threads) {
  for (auto& thread : threads) thread.join();
}

// Runs `body` on a thread that counts as running until it has also dropped its share of the
// tunnel, whose last owner closes the session.
template <class F>
void spawn_counted(std::shared_ptr<ForwardingTunnel> tunnel, F body) {
  auto& live = live_threads();
  std::vector<std::thread> ended;
  {
    std::lock_guard lock(live.mutex);
    // The thread takes the lock before it ends, so it finds its own handle in place.
    LiveThreads::Running self = live.running.emplace(live.running.end());
    *self = std::thread([self, tunnel = std::move(tunnel), body = std::move(body)]() mutable {
      body(*tunnel);
      tunnel.reset();
      auto& live = live_threads();
      std::lock_guard lock(live.mutex);
      live.finished.push_back(std::move(*self));
      live.running.erase(self);
      live.ended.notify_all();
    });
    ended = std::exchange(live.finished, {});
  }
  join_all(std::move(ended));
}

}  // namespace

bool wait_for_tunnel_threads(std::chrono::milliseconds limit) {
  auto& live = live_threads();
  std::vector<std::thread> ended;
  bool none_left;
  {
    std::unique_lock lock(live.mutex);
    none_left = live.ended.wait_for(lock, limit, [&] { return live.running.empty(); });
    ended = std::exchange(live.finished, {});
  }
  join_all(std::move(ended));
  return none_left;
}

ForwardingTunnel::ForwardingTunnel(net::UniqueFd listener, SessionWithSocket session,
                                   std::string remote_host, std::uint16_t remote_port)
    : listener_(std::move(listener)),
      wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      session_(std::move(session)),
      remote_host_(std::move(remote_host)),
      remote_port_(remote_port) {}

void ForwardingTunnel::start() {
  session_.on_output_pending([this] { wake(); });
  spawn_counted(shared_from_this(), [](ForwardingTunnel& self) { self.run(); });
}

void ForwardingTunnel::stop() {
  if (stop_requested_.exchange(true)) return;
  {
    // Shutting a listening socket down makes the kernel refuse new connections right away;
    // the accepting thread closes the descriptor itself.
    std::lock_guard lock(listener_mutex_);
    if (listener_) ::shutdown(listener_.get(), SHUT_RDWR);
  }
  wake();
}

void ForwardingTunnel::client_ended() {
  clients_.fetch_sub(1);
  wake();
}

void ForwardingTunnel::wake() {
  std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(wake_.get(), &one, sizeof one);
}

void ForwardingTunnel::close_listener() {
  std::lock_guard lock(listener_mutex_);
  listener_.reset();
}

void ForwardingTunnel::accept_one() {
  int fd = ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) {
    if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) return;
    // A listener that fails stops accepting, as after a stop; running forwards go on.
    close_listener();
    return;
  }
  clients_.fetch_add(1);
  spawn_counted(shared_from_this(), [client = net::UniqueFd(fd)](ForwardingTunnel& self) mutable {
    forward_client(self, std::move(client));
    self.client_ended();
  });
}

void ForwardingTunnel::run() {
  bool session_alive = true;
  for (;;) {
    if (stop_requested_ && listener_) close_listener();
    if (!listener_ && clients_.load() == 0) break;

    pollfd fds[3];
    nfds_t n = 0;
    fds[n++] = {wake_.get(), POLLIN, 0};
    int listen_index = -1;
    int session_index = -1;
    if (listener_) {
      listen_index = static_cast<int>(n);
      fds[n++] = {listener_.get(), POLLIN, 0};
    }
    if (session_alive) {
      session_index = static_cast<int>(n);
      short events = POLLIN | (session_.output_pending() ? POLLOUT : 0);
      fds[n++] = {session_.socket_fd(), events, 0};
    }
    bool busy = clients_.load() > 0;
    int ready = ::poll(fds, n, busy ? kBusyPumpMs : -1);
    if (ready < 0 && errno != EINTR) break;

    if (fds[0].revents) {
      std::uint64_t count;
      [[maybe_unused]] auto r = ::read(wake_.get(), &count, sizeof count);
    }
    if (listen_index >= 0 && fds[listen_index].revents && !stop_requested_) accept_one();
    bool session_ready = session_index >= 0 && fds[session_index].revents;
    if (session_alive && (session_ready || clients_.load() > 0)) session_alive = session_.pump();
  }
}

}  // namespace marovent::ssh
