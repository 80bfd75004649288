/*
 * Checks when Tunnel and SshTunnelManager run a tunnel's stop callback, using callbacks that only
 * record a port number, so nothing is listened on or dialled.
 */
#include <gtest/gtest.h>

#include "ssh/tunnel.hpp"

namespace marovent {
namespace {

// Counts the stops of the tunnels it makes, as a backend's listener would be closed.
struct StopLog {
  std::vector<std::uint16_t> stopped;
  // The callback keeps a pointer to this log, so the log must outlive its tunnels; the tests
  // declare it first for that reason.
  Tunnel tunnel(std::uint16_t port) {
    return Tunnel([this, port] { stopped.push_back(port); }, port);
  }
};

TEST(Tunnel, DiscardingStopsItExactlyOnce) {
  StopLog log;
  {
    Tunnel tunnel = log.tunnel(1);
    // Both objects end at the brace, but the moved-from one must not stop anything, so port 1 is
    // logged once.
    Tunnel moved = std::move(tunnel);
  }
  EXPECT_EQ(log.stopped, std::vector<std::uint16_t>{1});
  {
    Tunnel tunnel = log.tunnel(2);
    tunnel.stop();
    // Clearing the callback after a stop by hand keeps the destructor from running it again.
    tunnel.stop = nullptr;
  }
  EXPECT_EQ(log.stopped, (std::vector<std::uint16_t>{1, 2}));
}

TEST(SshTunnelManager, InsertingUnderATakenKeyStopsTheOldTunnelAfterRegisteringTheNew) {
  StopLog log;
  SshTunnelManager manager(nullptr);
  manager.insert_tunnel("A", log.tunnel(1001));
  std::optional<std::uint16_t> port_seen_while_stopping;
  manager.insert_tunnel("A", Tunnel(
                                 [&] {
                                   // Runs while 1003 replaces 1002 and must already find the new
                                   // port under "A".
                                   port_seen_while_stopping = manager.get_local_port("A");
                                   log.stopped.push_back(1002);
                                 },
                                 1002));
  manager.insert_tunnel("A", log.tunnel(1003));
  EXPECT_EQ(log.stopped, (std::vector<std::uint16_t>{1001, 1002}));
  EXPECT_EQ(port_seen_while_stopping, 1003);
  EXPECT_EQ(manager.get_local_port("A"), 1003);
}

TEST(SshTunnelManager, CloseTunnelAndCloseAllStopAndForget) {
  StopLog log;
  SshTunnelManager manager(nullptr);
  manager.close_all();
  for (std::uint16_t port : {1, 2, 3})
    manager.insert_tunnel(std::to_string(port), log.tunnel(port));
  manager.close_tunnel("2");
  manager.close_tunnel("unknown");
  EXPECT_EQ(log.stopped, std::vector<std::uint16_t>{2});
  EXPECT_EQ(manager.get_local_port("2"), std::nullopt);
  manager.close_all();
  // Only the number is checked, so close_all may stop the remaining tunnels in either order.
  EXPECT_EQ(log.stopped.size(), 3u);
  EXPECT_EQ(manager.size(), 0u);
  for (auto key : {"1", "2", "3"}) EXPECT_EQ(manager.get_local_port(key), std::nullopt);
}

}  // namespace
}  // namespace marovent
