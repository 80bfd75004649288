/*
 * Checks that a connection list read before it is asked for is handed out only while it still
 * equals a fresh read. The first test goes through the commands and writes to the catalog between
 * the early read and the request; the second drives the holder of the reply directly with chosen
 * stamps. Together they cover changes made on the store's own connection and commits made by
 * another one.
 */
#include <gtest/gtest.h>

#include <functional>

#include "../support/catalog_app.hpp"
#include "commands/catalog/connections.hpp"
#include "drivers/sqlite/connection.hpp"
#include "lib/reply_ahead.hpp"

namespace marovent {
namespace {

using test_support::CatalogApp;

Json connection_input(const std::string& name) {
  return {{"name", name},
          {"db_type", "postgresql"},
          {"host", "db.local"},
          {"port", 5432},
          {"tag_ids", Json::array()}};
}

// Writes to the catalog file through a connection of its own, as a second program would.
void write_elsewhere(CatalogApp& app, const std::string& sql) {
  // A separate connection is needed because a write through the app would count as a change of its
  // own connection, which is a different case. The connection closes when the function returns,
  // before the request is made.
  auto other =
      db::SqliteConnection::open(app.catalog_path().string(), db::sqlite_read_write_create_flags());
  ASSERT_TRUE(other) << other.error();
  auto done = other->execute(sql);
  ASSERT_TRUE(done) << done.error();
}

TEST(ConnectionsReadAhead, TheFirstRequestGetsWhatAFreshReadGivesWhateverWasWrittenBetween) {
  struct Case {
    const char* written_between;
    std::function<void(CatalogApp&)> write;
  };
  const Case cases[] = {
      {"nothing", [](CatalogApp&) {}},
      {"a connection created through the commands",
       [](CatalogApp& app) {
         ASSERT_TRUE(app.run("create_connection", {{"input", connection_input("late")}}));
       }},
      {"a rename on the store's own connection",
       [](CatalogApp& app) { app.sql("UPDATE connections SET name = 'renamed'"); }},
      {"a rename committed by another connection",
       [](CatalogApp& app) { write_elsewhere(app, "UPDATE connections SET name = 'elsewhere'"); }},
      {"a tag linked by another connection",
       [](CatalogApp& app) {
         auto tag = app.run("create_tag", {{"input", {{"name", "t"}, {"color", "#112233"}}}});
         ASSERT_TRUE(tag);
         // Read ahead again after the tag: only the link below is written between.
         commands::read_connections_ahead(app.state());
         // The catalog holds one connection and one tag here, so the cross join inserts exactly
         // one link.
         write_elsewhere(app,
                         "INSERT INTO connection_tags (connection_id, tag_id) SELECT c.id, t.id "
                         "FROM connections c, tags t");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written_between);
    CatalogApp app;
    ASSERT_TRUE(app.run("create_connection", {{"input", connection_input("first")}}));
    commands::read_connections_ahead(app.state());
    c.write(app);
    // The order of the two requests matters. The first may be answered from the reply held ahead,
    // which is then used up, so the second has to read the catalog and serves as the reference.
    auto answered = app.run.text("get_connections");
    ASSERT_TRUE(answered) << answered.error();
    auto fresh = app.run.text("get_connections");
    ASSERT_TRUE(fresh) << fresh.error();
    EXPECT_EQ(*answered, *fresh);
  }
}

TEST(ConnectionsReadAhead, AReplyAnswersOnlyTheFirstRequestAndOnlyAtItsOwnStamp) {
  // The first number moves with changes of the store's own connection and the second with commits
  // by others, as the cases below show. A difference in either one makes the held reply stale.
  const catalog::CatalogStamp read_at{3, 1};
  struct Case {
    const char* what;
    catalog::CatalogStamp asked_at;
    std::optional<std::string> first, second;
  };
  const Case cases[] = {
      {"unchanged", read_at, "[1]", std::nullopt},
      {"a change of its own connection", {4, 1}, std::nullopt, std::nullopt},
      {"a commit by another connection", {3, 2}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReplyAhead ahead;
    ahead.hold("[1]", read_at);
    EXPECT_EQ(ahead.take(c.asked_at), c.first);
    // Asks again at the original stamp, where the reply would still match. It gets nothing even
    // after a mismatch, because the first request discards the reply whether or not it could use
    // it.
    EXPECT_EQ(ahead.take(read_at), c.second);
  }
  // A read that ends after the request came is not kept for a later one.
  ReplyAhead late;
  // This request finds nothing held, yet it still counts as the first one, so the reply that
  // arrives next is dropped.
  EXPECT_EQ(late.take(read_at), std::nullopt);
  late.hold("[1]", read_at);
  EXPECT_EQ(late.take(read_at), std::nullopt);
}

}  // namespace
}  // namespace marovent
