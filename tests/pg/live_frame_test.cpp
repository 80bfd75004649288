/*
 * Runs schema commands against registered connections and checks how they find a pool, wait for
 * its session and change its place in the registry. Requests go through ok, error and call, while
 * the tests look at the same registry directly through state->pools, whose lock is held for one
 * expression at a time. Connection "pg" is there when each test begins; a test that needs a second
 * one connects it as "other".
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "schema_app.hpp"

namespace marovent {
namespace {

using namespace std::chrono_literals;

class LiveFrame : public PgSchemaTest {
 protected:
  // Answers null for an id that is not registered; an entry holding another pool type makes
  // std::get throw.
  std::shared_ptr<db::PgLivePool> pg_live(const std::string& id) {
    auto handle = state->pools.lock()->get(id);
    return handle ? std::get<std::shared_ptr<db::PgLivePool>>(*handle) : nullptr;
  }
  // Every command of the schema family, with the arguments it needs besides the connection.
  std::vector<std::pair<std::string, Json>> schema_commands() {
    std::vector<std::pair<std::string, Json>> all{
        {"get_databases", Json::object()},
        {"get_schemas", Json::object()},
        {"get_tables", Json::object()},
        {"get_table_columns", {{"schema", "cols"}, {"table", "c"}}},
        {"get_hypertables", Json::object()},
        {"refresh_connection", Json::object()}};
    for (const char* list : {"get_indexes", "get_constraints", "get_triggers", "get_functions",
                             "get_sequences", "get_enums", "get_extensions"})
      all.emplace_back(list, Json::object());
    return all;
  }
};

TEST_F(LiveFrame, ASavedConnectionNeverOpenedOrDisconnectedIsNotFound) {
  Json input{{"name", "saved"},
             {"db_type", "postgresql"},
             {"host", "db.local"},
             {"port", 5432},
             {"tag_ids", Json::array()}};
  auto saved = ok("create_connection", {{"input", input}});
  std::string saved_id = saved["id"];
  ok("db_disconnect", {{"connectionId", "pg"}});
  // The pair is copied, so args can take a connectionId, which the second id then overwrites.
  for (auto [command, args] : schema_commands()) {
    for (const std::string& id : {saved_id, std::string("pg")}) {
      args["connectionId"] = id;
      EXPECT_EQ(error(command, args), "Connection not found") << command << " " << id;
    }
  }
  // Nothing connected on its own.
  EXPECT_FALSE(state->pools.lock()->contains(saved_id));
  EXPECT_FALSE(state->pools.lock()->contains("pg"));
}

// A command bound to the editor's session waits for it; the explorer's commands, on this
// connection or another, do not.
TEST_F(LiveFrame, TheEditorsBusySessionHoldsUpOnlyTheCommandsBoundToIt) {
  connect("other", pg_config(schema_browser_db()));
  auto busy = pg_live("pg");
  ASSERT_TRUE(busy);
  // A future from std::async waits in its destructor. Declared outside the block, these outlive
  // editor, so an ASSERT that returns early frees the session first and on_editor can finish
  // instead of deadlocking.
  std::future<Result<Json>> on_editor, on_busy, on_other;
  {
    auto editor = busy->editor();
    on_editor = std::async(std::launch::async, [&] {
      return call("refresh_connection", {{"connectionId", "pg"}});
    });
    on_busy = std::async(std::launch::async, [&] {
      return call("get_tables", {{"connectionId", "pg"}});
    });
    on_other = std::async(std::launch::async, [&] {
      return call("get_tables", {{"connectionId", "other"}});
    });
    for (auto* done : {&on_other, &on_busy}) {
      ASSERT_EQ(done->wait_for(30s), std::future_status::ready);
      auto tables = done->get();
      ASSERT_TRUE(tables) << tables.error();
      EXPECT_FALSE(tables->empty());
    }
    // The others are done, and this one still waits for the editor's session.
    EXPECT_EQ(on_editor.wait_for(200ms), std::future_status::timeout);
  }
  ASSERT_EQ(on_editor.wait_for(30s), std::future_status::ready);
  EXPECT_TRUE(on_editor.get());
}

TEST_F(LiveFrame, ACommandMakesItsConnectionTheMostRecentlyUsed) {
  connect("other", pg_config(schema_browser_db()));
  // ids() puts the most recently used last: "other" was connected after "pg", and the command on
  // "pg" swaps them.
  EXPECT_EQ(state->pools.lock()->ids(), (std::vector<std::string>{"pg", "other"}));
  ok("get_schemas", {{"connectionId", "pg"}});
  EXPECT_EQ(state->pools.lock()->ids(), (std::vector<std::string>{"other", "pg"}));
}

TEST_F(LiveFrame, AFailedCommandLeavesItsConnectionRegisteredAndUsable) {
  // The explicit length 3 keeps the NUL byte; from the bare literal the string would end at "a".
  EXPECT_NE(error("get_table_columns",
                  {{"connectionId", "pg"}, {"schema", std::string("a\0b", 3)}, {"table", "t"}}),
            "");
  EXPECT_TRUE(state->pools.lock()->contains("pg"));
  EXPECT_FALSE(ok("get_tables", {{"connectionId", "pg"}}).empty());
}

}  // namespace
}  // namespace marovent
