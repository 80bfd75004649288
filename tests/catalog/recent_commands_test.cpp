/*
 * Exercises the list of recently opened connections through its commands: recording, listing with
 * a limit, and clearing. Connections are created first, because a recent entry must refer to an
 * existing one.
 */
#include <gtest/gtest.h>

#include "../support/catalog_app.hpp"

namespace marovent {
namespace {

class RecentCommands : public test_support::CatalogTest {
 protected:
  std::string connection(int n) {
    auto r = run("create_connection", {{"input",
                                        {{"name", "c" + std::to_string(n)},
                                         {"db_type", "sqlite"},
                                         {"host", "h"},
                                         {"tag_ids", Json::array()}}}});
    EXPECT_TRUE(r) << r.error();
    return r ? (*r)["id"].get<std::string>() : "";
  }
  std::vector<std::string> recent(std::int64_t limit) {
    std::vector<std::string> ids;
    auto list = run("get_recent_connections", {{"limit", limit}});
    EXPECT_TRUE(list) << list.error();
    for (const auto& r : list.value_or(Json::array())) ids.push_back(r["connection_id"]);
    return ids;
  }
  void record(const std::string& id) {
    ASSERT_EQ(run("record_recent_connection", {{"connectionId", id}}), Json());
  }
};

TEST_F(RecentCommands, NewestFirstOneRowEachAndTrimmedTo20) {
  std::vector<std::string> ids;
  // Records 21 connections, one more than the list keeps, so the oldest, ids[0], is the one that
  // drops out.
  for (int i = 0; i < 21; ++i) {
    ids.push_back(connection(i));
    record(ids.back());
  }
  // A negative limit sets no bound, so this shows how many rows are really stored.
  auto all = recent(-1);
  ASSERT_EQ(all.size(), 20u);
  EXPECT_EQ(all.front(), ids[20]);
  EXPECT_EQ(std::find(all.begin(), all.end(), ids[0]), all.end());

  // Recording a connection that is already listed moves it to the front without adding a row:
  // ids[20] slips to second place and the total stays at 20.
  record(ids[5]);
  auto top = recent(8);
  ASSERT_EQ(top.size(), 8u);
  EXPECT_EQ(top[0], ids[5]);
  EXPECT_EQ(top[1], ids[20]);
  EXPECT_EQ(recent(-1).size(), 20u);
  EXPECT_TRUE(recent(0).empty());
}

TEST_F(RecentCommands, UnknownConnectionIsRefusedAndClearingEmptiesTheList) {
  EXPECT_EQ(run("record_recent_connection", {{"connectionId", "nobody"}}),
            Result<Json>(fail("FOREIGN KEY constraint failed")));
  record(connection(1));
  EXPECT_EQ(run("clear_recent_connections"), Json());
  EXPECT_TRUE(recent(8).empty());
  // Clearing an empty list is not an error.
  EXPECT_EQ(run("clear_recent_connections"), Json());
  // A fractional limit is refused while the arguments are read; it is not rounded.
  EXPECT_EQ(run("get_recent_connections", {{"limit", 5.5}}),
            Result<Json>(fail("invalid args `limit` for command `get_recent_connections`: "
                              "invalid type: floating point `5.5`, expected i64")));
}

// The order is that of the stored text, which the timestamps' one form keeps in time order.
TEST_F(RecentCommands, OrderFollowsTheStoredText) {
  auto a = connection(1);
  auto b = connection(2);
  auto c = connection(3);
  // The three texts agree up to the seconds. Next, "+" (0x2B) sorts before ".", (0x2E), so a is
  // the oldest, and ".5" sorts after ".000001", so b is the newest.
  sql("INSERT INTO recent_connections VALUES ('" + a + "', '2024-05-01T09:30:05+00:00'), ('" + b +
      "', '2024-05-01T09:30:05.500+00:00'), ('" + c + "', '2024-05-01T09:30:05.000001+00:00')");
  EXPECT_EQ(recent(8), (std::vector<std::string>{b, c, a}));
}

}  // namespace
}  // namespace marovent
