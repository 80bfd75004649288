#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "util/result.hpp"

namespace marovent {

struct SshConfig;

// An open SSH tunnel: clients of 127.0.0.1:`local_port` reach the database server through it.
// Move-only; dropping it stops the tunnel, whether or not `stop` ran before.
class Tunnel {
 public:
  using StopAction = std::move_only_function<void()>;

  Tunnel(StopAction stop, std::uint16_t local_port)
      : stop(std::move(stop)), local_port(local_port) {}
  Tunnel(Tunnel&& other) noexcept
      : stop(std::exchange(other.stop, nullptr)), local_port(other.local_port) {}
  Tunnel& operator=(Tunnel&& other) noexcept;
  Tunnel(const Tunnel&) = delete;
  Tunnel& operator=(const Tunnel&) = delete;
  ~Tunnel() { run_stop(); }

  // One-shot: runs at most once, then it is empty.
  StopAction stop;
  std::uint16_t local_port;

 private:
  void run_stop();
};

// Opens tunnels. `open` blocks on the network: call it from blocking work, never on a worker
// and never while holding the `ssh` lock. A tunnel it returns accepts every client of its port
// for as long as it is open.
class TunnelBackend {
 public:
  virtual ~TunnelBackend() = default;
  virtual Result<Tunnel> open(const std::string& key, const SshConfig& ssh,
                              const std::string& db_host, std::uint16_t db_port,
                              const std::optional<std::string>& ssh_password,
                              const std::optional<std::string>& key_passphrase) = 0;
};

// The open tunnels by key (a connection identifier, or "test-" + a UUID for a connection
// test's probe) and the one shared backend. Callers hold the `ssh` lock of the application
// state for each operation; the manager has no lock of its own.
class SshTunnelManager {
 public:
  explicit SshTunnelManager(std::shared_ptr<TunnelBackend> backend)
      : backend_(std::move(backend)) {}

  // Copy it under the lock, call `open` after releasing the lock.
  std::shared_ptr<TunnelBackend> backend() const { return backend_; }

  // Gives back a tunnel already under the key, which stops when the caller drops it.
  std::optional<Tunnel> insert_tunnel(const std::string& key, Tunnel tunnel);
  void close_tunnel(const std::string& key);
  // Takes the tunnel out without stopping it: it stops when the caller drops it, which a caller
  // holding the `pools` lock does after releasing it.
  std::optional<Tunnel> take_tunnel(const std::string& key);
  std::optional<std::uint16_t> get_local_port(const std::string& key) const;
  // Empty afterwards, whatever happens while the tunnels stop.
  void close_all();

  std::size_t size() const { return tunnels_.size(); }

 private:
  std::unordered_map<std::string, Tunnel> tunnels_;
  std::shared_ptr<TunnelBackend> backend_;
};

}  // namespace marovent
