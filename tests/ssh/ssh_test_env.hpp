#pragma once

// What the tunnel tests need from the running test services, and the local endpoints they
// forward to.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../support/scratch_dir.hpp"
#include "ssh/forwarding_tunnel.hpp"
#include "util/json.hpp"

namespace marovent::testing {

// A test process must not leave while a tunnel thread still works with libssh, which is torn
// down at exit: every suite that opens tunnels waits for them at its end.
class TunnelThreadsEnd : public ::testing::Environment {
 public:
  void TearDown() override { EXPECT_TRUE(ssh::wait_for_tunnel_threads(std::chrono::seconds(30))); }
};
inline const auto* const kTunnelThreadsEnd =
    ::testing::AddGlobalTestEnvironment(new TunnelThreadsEnd);

// A service variable; a missing one fails the test loudly instead of skipping it.
inline std::string need_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v)
    throw std::runtime_error(std::string(name) +
                             " is not set: start the servers with scripts/test-services and "
                             "source their env file (scripts/run-tests does both)");
  return v;
}

inline std::uint16_t need_port(const char* name) {
  return static_cast<std::uint16_t>(std::stoi(need_env(name)));
}

// A connection config that goes through the test sshd, logging in with the key that the
// variable `key` names (its RSA key unless told).
inline Json via_test_sshd(Json config, const char* key = "MAROVENT_SSH_KEY_RSA_OPENSSH") {
  config["ssh_host"] = need_env("MAROVENT_SSH_HOST");
  config["ssh_port"] = std::stoi(need_env("MAROVENT_SSH_PORT"));
  config["ssh_user"] = need_env("MAROVENT_SSH_USER");
  config["ssh_auth_method"] = "key";
  config["ssh_private_key_path"] = need_env(key);
  return config;
}

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// HOME pointed at a fresh directory whose ~/.ssh/known_hosts is a copy of `known_hosts` (none
// when empty), restored when dropped. The real ~/.ssh is never touched.
class TemporaryHome {
 public:
  explicit TemporaryHome(const std::string& known_hosts) {
    if (const char* old = std::getenv("HOME")) old_ = old;
    std::filesystem::create_directories(dir_.path() / ".ssh");
    if (!known_hosts.empty())
      std::filesystem::copy_file(known_hosts, dir_.path() / ".ssh" / "known_hosts");
    ::setenv("HOME", dir_.path().c_str(), 1);
  }
  ~TemporaryHome() {
    if (old_) ::setenv("HOME", old_->c_str(), 1);
  }
  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

 private:
  ScratchDir dir_;
  std::optional<std::string> old_;
};

inline int listen_loopback(std::uint16_t port = 0) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot listen on loopback");
  }
  return fd;
}

inline std::uint16_t port_of(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

// A connected socket to 127.0.0.1:port, or -1 when the connection is refused.
inline int dial(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

inline bool send_all(int fd, const std::string& data) {
  std::size_t off = 0;
  while (off < data.size()) {
    ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return false;
    off += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads until the peer ends its side (or `limit` bytes).
inline std::string read_to_end(int fd, std::size_t limit = SIZE_MAX) {
  std::string out;
  char buf[16384];
  while (out.size() < limit) {
    ssize_t n = ::recv(fd, buf, std::min(sizeof buf, limit - out.size()), 0);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

// A loopback TCP server that sends back everything it receives and closes its side when the
// client has ended its own.
class EchoServer {
 public:
  explicit EchoServer(std::uint16_t port = 0) : fd_(listen_loopback(port)), port_(port_of(fd_)) {
    acceptor_ = std::thread([this] {
      for (;;) {
        int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        accepted_++;
        std::lock_guard lock(mutex_);
        workers_.emplace_back([c] {
          char buf[16384];
          for (;;) {
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            if (!send_all(c, std::string(buf, static_cast<std::size_t>(n)))) break;
          }
          ::close(c);
        });
      }
    });
  }
  ~EchoServer() {
    ::shutdown(fd_, SHUT_RDWR);
    acceptor_.join();
    ::close(fd_);
    std::lock_guard lock(mutex_);
    for (auto& w : workers_) w.join();
  }
  std::uint16_t port() const { return port_; }
  int accepted() const { return accepted_; }

 private:
  int fd_;
  std::uint16_t port_;
  std::atomic<int> accepted_{0};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> workers_;
};

// A loopback port that accepts TCP connections and never says a word.
class SilentServer {
 public:
  SilentServer() : fd_(listen_loopback()) {}
  ~SilentServer() { ::close(fd_); }
  std::uint16_t port() const { return port_of(fd_); }
  // Whether a client has connected (the system completes the handshake without an accept).
  bool dialled() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }

 private:
  int fd_;
};

inline std::size_t open_fd_count() {
  std::size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

}  // namespace marovent::testing
