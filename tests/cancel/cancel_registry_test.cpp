#include <gtest/gtest.h>

#include "../support/live_sqlite.hpp"
#include "cancel/cancel_registry.hpp"

namespace marovent {
namespace {

std::optional<std::int64_t> mysql_conn_id(const CancelRegistry& registry, const std::string& id) {
  auto handle = registry.get(id);
  if (!handle) return std::nullopt;
  return std::get<db::MySqlCancelData>(*handle).conn_id;
}

TEST(CancelRegistry, GetHandsOutACopyThatOutlivesTheEntryAndTheConnection) {
  CancelRegistry registry;
  auto live = test_support::live_sqlite();
  registry.set("A", live->connection.interrupt_handle());
  auto copy = registry.get("A");
  ASSERT_TRUE(copy);
  registry.remove("A");
  EXPECT_FALSE(registry.get("A"));
  auto& interrupt = std::get<db::SqliteInterrupt>(*copy);
  EXPECT_TRUE(interrupt.is_live());
  live.reset();
  EXPECT_FALSE(interrupt.is_live());
  interrupt.interrupt();
}

TEST(CancelRegistry, SetReplacesTheEarlierHandle) {
  CancelRegistry registry;
  registry.set("A", db::PgCancelData{});
  registry.set("A", db::MySqlCancelData{.conn_id = 4});
  EXPECT_EQ(mysql_conn_id(registry, "A"), 4);
}

TEST(CancelRegistry, MysqlConnIdIsRecordedOnlyOnMysqlHandles) {
  CancelRegistry registry;
  auto live = test_support::live_sqlite();
  registry.set("my", db::MySqlCancelData{});
  registry.set("pg", db::PgCancelData{});
  registry.set("lite", live->connection.interrupt_handle());

  registry.set_mysql_conn_id("my", 42);
  EXPECT_EQ(mysql_conn_id(registry, "my"), 42);
  registry.set_mysql_conn_id("my", std::nullopt);
  EXPECT_EQ(mysql_conn_id(registry, "my"), std::nullopt);

  for (auto id : {"pg", "lite", "unknown"}) registry.set_mysql_conn_id(id, 7);
  EXPECT_TRUE(std::holds_alternative<db::PgCancelData>(*registry.get("pg")));
  EXPECT_TRUE(std::holds_alternative<db::SqliteInterrupt>(*registry.get("lite")));
  EXPECT_FALSE(registry.get("unknown"));
}

}  // namespace
}  // namespace marovent
