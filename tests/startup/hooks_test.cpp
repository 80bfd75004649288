#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <utility>

#include "../store/catalog_files.hpp"
#include "../support/headless_app.hpp"
#include "../support/live_sqlite.hpp"
#include "app/startup.hpp"
#include "lib/app_state.hpp"
#include "lib/live_registration.hpp"

namespace marovent {
namespace {

// The started application with a tunnel, a cancel handle and a live connection for each id.
class StartedApp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(app_setup(app_));
    state_ = app_.state();
  }

  // Opens a connection the way db_connect leaves it: tunnel, cancel handle, pool entry.
  void open_connection(const std::string& id) {
    auto live = test_support::live_sqlite();
    connections_[id] = live;
    std::weak_ptr<db::SqliteLive> watched = live;
    auto pools = state_->pools.lock();
    {
      auto ssh = state_->ssh.lock();
      ASSERT_TRUE(ssh);
      (*ssh)->insert_tunnel(id, Tunnel(
                                    [this, id, watched] {
                                      stopped_.push_back(id);
                                      open_at_stop_.push_back(!watched.expired());
                                    },
                                    static_cast<std::uint16_t>(40000 + connections_.size())));
    }
    state_->cancel.set(id, live->connection.interrupt_handle());
    pools->register_connection(id, std::move(live));
  }

  std::size_t tunnel_count() { return (*state_->ssh.lock())->size(); }

  void poison_ssh() {
    try {
      auto ssh = state_->ssh.lock();
      throw std::runtime_error("a tunnel operation failed half-way");
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(state_->ssh.is_poisoned());
  }

  // Declared before the application: its tunnels still report here while it is torn down.
  std::map<std::string, std::weak_ptr<db::SqliteLive>> connections_;
  std::vector<std::string> stopped_;
  std::vector<bool> open_at_stop_;
  ScratchDir dir_;
  HeadlessApp app_{dir_.path() / "dev.marovent.app"};
  AppState* state_ = nullptr;
};

TEST_F(StartedApp, EvictionClosesTheTunnelBeforeTheConnectionAndForgetsTheCancelHandle) {
  for (auto id : {"A", "B", "C", "D", "E", "F"}) open_connection(id);
  EXPECT_EQ(stopped_, std::vector<std::string>{"A"});
  EXPECT_EQ(open_at_stop_, std::vector<bool>{true});
  EXPECT_TRUE(connections_["A"].expired());
  EXPECT_FALSE(state_->cancel.get("A"));
  EXPECT_EQ((*state_->ssh.lock())->get_local_port("A"), std::nullopt);
  for (auto id : {"B", "C", "D", "E", "F"}) {
    EXPECT_TRUE(state_->cancel.get(id)) << id;
    EXPECT_TRUE((*state_->ssh.lock())->get_local_port(id)) << id;
  }
}

// A command that still runs on an evicted connection keeps its tunnel: the tunnel stops only
// once the last copy of the connection's handle goes, and still before the connection closes.
TEST_F(StartedApp, AnEvictedConnectionInUseKeepsItsTunnelUntilItIsLetGo) {
  open_connection("A");
  auto running = state_->pools.lock()->get("A");  // what a command holds while it runs
  ASSERT_TRUE(running);
  for (auto id : {"B", "C", "D", "E", "F"}) open_connection(id);  // the sixth evicts A
  EXPECT_FALSE(state_->pools.lock()->contains("A"));
  EXPECT_FALSE(state_->cancel.get("A"));
  EXPECT_EQ((*state_->ssh.lock())->get_local_port("A"), std::nullopt);
  EXPECT_TRUE(stopped_.empty()) << "the tunnel stopped under a running statement";
  EXPECT_FALSE(connections_["A"].expired());
  running.reset();
  EXPECT_EQ(stopped_, std::vector<std::string>{"A"});
  EXPECT_EQ(open_at_stop_, std::vector<bool>{true});
  EXPECT_TRUE(connections_["A"].expired());
}

// Stopping a tunnel and closing a connection talk to the peer: never while `pools` is held, so
// that a slow peer stops no other command. Each tunnel records whether the lock was free.
TEST_F(StartedApp, ConnectionsAndTunnelsCloseAfterThePoolLockIsReleased) {
  std::vector<std::string> stopped;
  std::vector<bool> pools_free;
  auto tunnel = [&](const std::string& name) {
    return Tunnel(
        [&, name] {
          stopped.push_back(name);
          pools_free.push_back(state_->pools.try_lock_for(std::chrono::seconds(0)).has_value());
        },
        40000);
  };
  auto live = [] {
    auto l = test_support::live_sqlite();
    auto cancel = l->connection.interrupt_handle();
    return std::pair(std::move(l), std::move(cancel));
  };
  auto [a, a_cancel] = live();
  register_live(*state_, "A", a, std::move(a_cancel), tunnel("A1"));
  auto [a2, a2_cancel] = live();
  register_live(*state_, "A", a2, std::move(a2_cancel), tunnel("A2"));  // replaces A1
  for (auto id : {"B", "C", "D", "E", "F"}) {                           // the sixth evicts A
    auto [l, cancel] = live();
    register_live(*state_, id, l, std::move(cancel), tunnel(id));
  }
  forget_live(*state_, "B");
  EXPECT_EQ(stopped, (std::vector<std::string>{"A1", "A2", "B"}));
  EXPECT_EQ(pools_free, (std::vector<bool>{true, true, true}));
  for (auto id : {"C", "D", "E", "F"}) forget_live(*state_, id);  // before the records go
  EXPECT_EQ(pools_free, std::vector<bool>(7, true));
}

TEST_F(StartedApp, ReplacingAConnectionCallsNoHook) {
  for (auto id : {"A", "B", "C", "D", "E"}) open_connection(id);
  auto replacement = test_support::live_sqlite();
  state_->pools.lock()->register_connection("A", replacement);
  EXPECT_TRUE(stopped_.empty());
  EXPECT_TRUE(state_->cancel.get("A"));
  EXPECT_EQ(tunnel_count(), 5u);
}

TEST_F(StartedApp, WithAPoisonedTunnelLockEvictionStillForgetsTheCancelHandle) {
  for (auto id : {"A", "B", "C", "D", "E"}) open_connection(id);
  poison_ssh();
  state_->pools.lock()->register_connection("F", test_support::live_sqlite());
  EXPECT_TRUE(stopped_.empty());
  EXPECT_FALSE(state_->cancel.get("A"));
  EXPECT_TRUE(connections_["A"].expired());
}

TEST_F(StartedApp, ExitEventsCloseEveryTunnelAndOtherEventsNone) {
  for (auto id : {"A", "B", "C"}) open_connection(id);
  on_run_event(app_, RunEvent::Ready);
  EXPECT_EQ(tunnel_count(), 3u);
  on_run_event(app_, RunEvent::ExitRequested);
  EXPECT_EQ(stopped_.size(), 3u);
  EXPECT_EQ(tunnel_count(), 0u);
  on_run_event(app_, RunEvent::Exit);
  EXPECT_EQ(stopped_.size(), 3u);
}

TEST_F(StartedApp, WithAPoisonedTunnelLockExitClosesNoTunnel) {
  for (auto id : {"A", "B"}) open_connection(id);
  poison_ssh();
  on_run_event(app_, RunEvent::ExitRequested);
  on_run_event(app_, RunEvent::Exit);
  EXPECT_TRUE(stopped_.empty());
}

TEST(RunEvents, BeforeTheStateIsRegisteredExitDoesNothing) {
  HeadlessApp app(std::nullopt);
  on_run_event(app, RunEvent::ExitRequested);
  on_run_event(app, RunEvent::Exit);
  EXPECT_EQ(app.state(), nullptr);
}

}  // namespace
}  // namespace marovent
