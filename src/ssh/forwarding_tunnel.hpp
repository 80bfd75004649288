#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "ssh/shared_session.hpp"
#include "util/unique_fd.hpp"

namespace marovent::ssh {

// A running tunnel: a loopback listener whose every client is forwarded through its own
// direct-tcpip channel of one shared session. One thread accepts clients and pumps the
// session; each client has two threads, one per direction. The tunnel ends when it was stopped
// and its last client is gone; the session closes with it.
class ForwardingTunnel : public std::enable_shared_from_this<ForwardingTunnel> {
 public:
  ForwardingTunnel(net::UniqueFd listener, SessionWithSocket session, std::string remote_host,
                   std::uint16_t remote_port);
  ForwardingTunnel(const ForwardingTunnel&) = delete;
  ForwardingTunnel& operator=(const ForwardingTunnel&) = delete;

  // Starts the accepting thread.
  void start();

  // Closes the listener at once, so the port refuses new clients; clients already forwarded
  // go on until they end. Safe to call more than once and from any thread.
  void stop();

  SharedSession& session() { return session_; }
  const std::string& remote_host() const { return remote_host_; }
  std::uint16_t remote_port() const { return remote_port_; }

  // A client's threads report their end here, so the accepting thread can finish.
  void client_ended();

 private:
  void run();
  void accept_one();
  void close_listener();
  void wake();

  std::mutex listener_mutex_;
  net::UniqueFd listener_;
  net::UniqueFd wake_;  // eventfd: stop and client ends wake the accepting thread
  std::atomic<bool> stop_requested_{false};
  std::atomic<int> clients_{0};
  SharedSession session_;
  std::string remote_host_;
  std::uint16_t remote_port_;
};

// Waits until every thread of every tunnel has ended (tunnels stopped, their clients gone,
// their sessions closed), or `limit` has passed, and joins those that ended; true when none is
// left. A process should not leave while one still works with libssh, which is torn down at
// exit.
bool wait_for_tunnel_threads(std::chrono::milliseconds limit);

}  // namespace marovent::ssh
