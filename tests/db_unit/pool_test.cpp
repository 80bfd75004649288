#include <gtest/gtest.h>

#include "../support/live_sqlite.hpp"
#include "db/live/pool.hpp"

namespace marovent::db {
namespace {

using test_support::live_sqlite;

struct Recorded {
  std::vector<std::string> evicted;
  // Whether the evicted connection was still open when the hook ran.
  std::vector<bool> open_during_hook;
};

class Pool : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_.on_evict = [this](const std::string& id) {
      recorded_.evicted.push_back(id);
      recorded_.open_during_hook.push_back(!connections_[id].expired());
      return std::shared_ptr<void>();
    };
  }

  // Registers a fresh connection; the pool holds the only strong reference.
  void add(const std::string& id) {
    auto live = live_sqlite();
    connections_[id] = live;
    pool_.register_connection(id, std::move(live));
  }
  bool closed(const std::string& id) { return connections_[id].expired(); }

  ConnectionPoolManager pool_{5};
  Recorded recorded_;
  std::map<std::string, std::weak_ptr<SqliteLive>> connections_;
};

TEST_F(Pool, ASixthRegistrationEvictsTheFirstAfterCallingTheHookOnce) {
  for (auto id : {"A", "B", "C", "D", "E", "F"}) add(id);
  EXPECT_EQ(recorded_.evicted, std::vector<std::string>{"A"});
  EXPECT_EQ(recorded_.open_during_hook, std::vector<bool>{true});
  EXPECT_TRUE(closed("A"));
  EXPECT_EQ(pool_.ids(), (std::vector<std::string>{"B", "C", "D", "E", "F"}));
}

TEST_F(Pool, GetMakesAnEntryTheMostRecentlyUsed) {
  for (auto id : {"A", "B", "C", "D", "E"}) add(id);
  ASSERT_TRUE(pool_.get("A"));
  add("F");
  EXPECT_EQ(recorded_.evicted, std::vector<std::string>{"B"});
  EXPECT_EQ(pool_.ids(), (std::vector<std::string>{"C", "D", "E", "A", "F"}));
}

TEST_F(Pool, ReplacingAnIdClosesTheOldConnectionWithoutTheHook) {
  for (auto id : {"A", "B", "C", "D", "E"}) add(id);
  auto old_a = connections_["A"];
  add("A");
  EXPECT_TRUE(old_a.expired());
  EXPECT_FALSE(closed("A"));
  EXPECT_TRUE(recorded_.evicted.empty());
  EXPECT_EQ(pool_.ids(), (std::vector<std::string>{"B", "C", "D", "E", "A"}));
}

TEST_F(Pool, RemoveClosesWithoutTheHookAndUnknownIdsChangeNothing) {
  for (auto id : {"A", "B", "C"}) add(id);
  pool_.remove("B");
  EXPECT_TRUE(closed("B"));
  pool_.remove("nope");
  EXPECT_FALSE(pool_.get("nope"));
  EXPECT_EQ(pool_.ids(), (std::vector<std::string>{"A", "C"}));
  EXPECT_TRUE(recorded_.evicted.empty());
}

// Closing talks to the server, so the caller closes what the pool let go of after releasing the
// `pools` lock: the connections stay open until the returned value is dropped, and what the
// eviction hook gave back for a connection goes before it.
TEST_F(Pool, WhatThePoolLetsGoOfClosesWhenTheCallerDropsIt) {
  std::vector<bool> connection_open_when_owned_dropped;
  pool_.on_evict = [&](const std::string& id) {
    recorded_.evicted.push_back(id);
    auto watched = connections_[id];
    return std::shared_ptr<void>(new int(0),
                                 [&connection_open_when_owned_dropped, watched](void* p) {
                                   connection_open_when_owned_dropped.push_back(!watched.expired());
                                   delete static_cast<int*>(p);
                                 });
  };
  for (auto id : {"A", "B", "C", "D", "E"}) add(id);
  auto old_a = connections_["A"];
  {
    auto replaced = pool_.register_connection("A", live_sqlite());
    EXPECT_EQ(replaced.connection_count(), 1u);
    EXPECT_FALSE(old_a.expired());
  }
  EXPECT_TRUE(old_a.expired());
  {
    auto evicted = pool_.register_connection("F", live_sqlite());
    EXPECT_EQ(recorded_.evicted, std::vector<std::string>{"B"});
    EXPECT_FALSE(closed("B"));
    EXPECT_TRUE(connection_open_when_owned_dropped.empty());
  }
  EXPECT_TRUE(closed("B"));
  EXPECT_EQ(connection_open_when_owned_dropped, std::vector<bool>{true});
  {
    auto removed = pool_.remove("C");
    EXPECT_FALSE(closed("C"));
  }
  EXPECT_TRUE(closed("C"));
  EXPECT_EQ(pool_.remove("nope").connection_count(), 0u);
}

// A command keeps its copy after releasing the pool: the connection closes when the copy goes.
TEST_F(Pool, AHandedOutCopyKeepsAnEvictedConnectionOpenUntilItIsDropped) {
  add("A");
  auto copy = pool_.get("A");
  ASSERT_TRUE(copy);
  for (auto id : {"B", "C", "D", "E", "F"}) add(id);
  EXPECT_EQ(recorded_.evicted, std::vector<std::string>{"A"});
  EXPECT_FALSE(closed("A"));
  auto& live = std::get<std::shared_ptr<SqliteLive>>(*copy);
  {
    std::lock_guard lock(live->mutex);
    EXPECT_TRUE(live->connection.execute("SELECT 1"));
  }
  copy.reset();
  EXPECT_TRUE(closed("A"));
}

}  // namespace
}  // namespace marovent::db
