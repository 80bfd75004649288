// The history and saved-query commands through the program's table, on a catalog of their own
// and with no connection open: they never need one.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

#include "../support/catalog_app.hpp"
#include "store/history.hpp"

namespace marovent::test_support {
namespace {

// Runs the history and saved-query commands by name with JSON arguments and checks their answers,
// their error texts and what later reads show. The constructor puts connections c1 and c2 into the
// catalog; record then writes history entries straight into the store, past the commands, with a
// time of its choosing. Tests send commands through ok when they must succeed and through refused
// when they must fail, and read the outcome back with get_query_history or get_saved_queries.
class QueryCommands : public CatalogTest {
 protected:
  // The rows must exist before a test saves a query for c1: the database refuses a connection id
  // it does not know, as the "nowhere" case below shows.
  QueryCommands() {
    for (const char* id : {"c1", "c2"})
      sql(
          fmt::format("INSERT INTO connections (id, name, db_type, host, created_at, updated_at) "
                      "VALUES ('{0}', '{0}', 'sqlite', '/tmp/x.db', '2026-01-01T00:00:00+00:00', "
                      "'2026-01-01T00:00:00+00:00')",
                      id));
  }

  // Entry i of a connection, recorded i minutes into the year so the order is known.
  void record(const std::string& connection, int i) {
    // The lock lives until record returns, so the insert and the change of time happen under one
    // hold and the store is free again for the next command.
    auto store = state().store.lock();
    // A failed ASSERT leaves only record, not the test that called it.
    ASSERT_TRUE(store);
    // The number is padded to three digits, so record("c1", 38) makes "c1-038" and tests can name
    // entries outright.
    auto id = fmt::format("{}-{:03}", connection, i);
    ASSERT_TRUE(catalog::insert_query_history(
        **store, {id, connection, fmt::format("SELECT {}", i), 5, 1, "success", std::nullopt, ""}));
    (*store)->with_connection([&](db::SqliteConnection& db) {
      // Overwrites the time after the insert, so the order never depends on how fast the inserts
      // ran: i = 59 gives 2026-01-01T00:59:00+00:00.
      return db.execute(
          fmt::format("UPDATE query_history SET executed_at = strftime('%Y-%m-%dT%H:%M:%S+00:00', "
                      "'2026-01-01', '+{} minutes') WHERE id = '{}'",
                      i, id));
    });
  }

  // Returns null after a failure, which is also what a command without a result answers. The
  // EXPECT inside tells the two apart, so a test may compare the result with Json().
  Json ok(const std::string& command, const Json& args = Json::object()) {
    auto r = run(command, args);
    EXPECT_TRUE(r) << command << ": " << r.error();
    return r ? *r : Json();
  }

  // An unexpected success yields an empty text, in which the caller's find or comparison fails as
  // well.
  std::string refused(const std::string& command, const Json& args) {
    auto r = run(command, args);
    EXPECT_FALSE(r) << command << " " << args.dump();
    return r ? std::string() : r.error();
  }
};

// Keeps the order of the list, so comparing the result checks order as well as membership.
std::vector<std::string> ids(const Json& list) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(e["id"]);
  return out;
}

// c1 takes the even minutes 0 to 58 and c2 the odd ones 1 to 59, so the 60 entries alternate
// between the connections when sorted by time.
TEST_F(QueryCommands, HistoryPagesNewestFirstWithFiftyByDefault) {
  for (int i = 0; i < 30; ++i) record("c1", 2 * i);
  for (int i = 0; i < 30; ++i) record("c2", 2 * i + 1);
  auto all = ok("get_query_history");
  ASSERT_EQ(all.size(), 50u);
  EXPECT_EQ(all[0]["id"], "c2-059");
  EXPECT_EQ(all[1]["id"], "c1-058");
  // A null connectionId counts as none given; c1 or c2 alone could supply only 30 entries.
  EXPECT_EQ(ok("get_query_history", {{"connectionId", nullptr}}).size(), 50u);
  // The offset counts within the chosen connection: c1 runs 058, 056 and so on, ten are skipped
  // down to 040, and the page spans 038 to 020.
  auto page = ok("get_query_history", {{"connectionId", "c1"}, {"limit", 10}, {"offset", 10}});
  ASSERT_EQ(page.size(), 10u);
  EXPECT_EQ(page[0]["id"], "c1-038");
  EXPECT_EQ(page[9]["id"], "c1-020");
  // Compares the raw text because the order of the keys is part of the answer.
  EXPECT_EQ(page[0].dump().substr(0, 35), R"({"id":"c1-038","connection_id":"c1")");
  EXPECT_NE(refused("get_query_history", {{"limit", "10"}}).find("limit"), std::string::npos);
}

TEST_F(QueryCommands, FavouriteTogglesOnlyForItsOwnConnection) {
  record("c1", 1);
  auto mark = Json{{"id", "c1-001"}, {"connectionId", "c1"}};
  EXPECT_EQ(ok("set_history_favorite", mark), Json());
  EXPECT_EQ(ok("get_query_history")[0]["favorite"], true);
  ok("set_history_favorite", mark);
  EXPECT_EQ(ok("get_query_history")[0]["favorite"], false);
  // The entry exists, but under c1: id and connection have to match together.
  EXPECT_EQ(refused("set_history_favorite", {{"id", "c1-001"}, {"connectionId", "c2"}}),
            "History entry not found");
  EXPECT_NE(refused("set_history_favorite", {{"id", "c1-001"}}).find("connectionId"),
            std::string::npos);
}

TEST_F(QueryCommands, ClearingTakesOneConnectionOrAllOfThemFavouritesToo) {
  record("c1", 1);
  record("c1", 2);
  record("c2", 3);
  // Marked so that the final clear also proves that a favourite is not spared.
  ok("set_history_favorite", {{"id", "c2-003"}, {"connectionId", "c2"}});
  EXPECT_EQ(ok("clear_query_history", {{"connectionId", "c1"}}), Json());
  EXPECT_EQ(ids(ok("get_query_history")), std::vector<std::string>{"c2-003"});
  ok("clear_query_history");
  EXPECT_TRUE(ok("get_query_history").empty());
}

TEST_F(QueryCommands, SavedQueryWithoutFolderOrConnection) {
  auto saved = ok("save_query", {{"name", "q"}, {"queryText", "SELECT 1"}});
  EXPECT_EQ(saved["folder"], "");
  EXPECT_EQ(saved["connection_id"], nullptr);
  EXPECT_EQ(saved["created_at"], saved["updated_at"]);
  std::vector<std::string> keys;
  // Iteration follows the order of the keys in the answer, so this fixes their order as well as
  // their names.
  for (const auto& [key, value] : saved.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "connection_id", "name", "query_text", "folder",
                                            "created_at", "updated_at"}));
  auto mine = ok("save_query",
                 {{"connectionId", "c1"}, {"name", "m"}, {"queryText", ""}, {"folder", "reports"}});
  EXPECT_EQ(mine["folder"], "reports");
  EXPECT_EQ(ids(ok("get_saved_queries", {{"connectionId", "c1"}})),
            std::vector<std::string>{mine["id"]});
  // Without a filter the query that has no connection is listed too; the filter on c1 left it out.
  EXPECT_EQ(ok("get_saved_queries").size(), 2u);
  EXPECT_NE(refused("save_query", {{"connectionId", "nowhere"}, {"name", "x"}, {"queryText", ""}})
                .find("FOREIGN KEY"),
            std::string::npos);
}

TEST_F(QueryCommands, LimitsOfNameFolderAndText) {
  auto chars = [](int n, const std::string& c) {
    std::string s;
    for (int i = 0; i < n; ++i) s += c;
    return s;
  };
  // Each refused case breaks one limit only. The accepted one sits on all three: 200 characters in
  // 400 bytes, 100 characters in 300 bytes, and 1048576 bytes of text, so names and folders are
  // counted in characters and text in bytes.
  struct {
    std::string name, folder;
    std::size_t text_bytes;
    // Empty when the values are accepted. The expected messages are split before a digit because a
    // hex escape would otherwise swallow the digits that follow it.
    std::string error;
  } cases[] = {
      {chars(200, "\xC3\xA9"), chars(100, "\xE2\x82\xAC"), 1 << 20, ""},
      {chars(201, "\xC3\xA9"), "", 0,
       "Name must be 1\xE2\x80\x93"
       "200 characters"},
      {"", "", 0,
       "Name must be 1\xE2\x80\x93"
       "200 characters"},
      {"n", chars(101, "f"), 0,
       "Folder must be \xE2\x89\xA4"
       "100 characters"},
      {"n", "", (1 << 20) + 1,
       "Query text must be \xE2\x89\xA4"
       "1 MB"},
  };
  for (const auto& c : cases) {
    Json args = {
        {"name", c.name}, {"queryText", std::string(c.text_bytes, 'x')}, {"folder", c.folder}};
    auto r = run("save_query", args);
    EXPECT_EQ(r ? std::string() : r.error(), c.error);
    if (c.error.empty()) continue;
    // The same values are refused by an update.
    auto saved = ok("save_query", {{"name", "ok"}, {"queryText", ""}});
    Json patch = {
        {"name", c.name}, {"queryText", std::string(c.text_bytes, 'x')}, {"folder", c.folder}};
    EXPECT_EQ(refused("update_saved_query", {{"id", saved["id"]}, {"patch", patch}}), c.error);
  }
}

TEST_F(QueryCommands, PatchAsObjectOrThreeElementArrayNullMeaningUnchanged) {
  auto saved = ok("save_query", {{"name", "q"}, {"queryText", "SELECT 1"}, {"folder", "f"}});
  auto id = saved["id"];
  // Reads the list afresh on each call, so every check sees the stored state.
  auto only = [&] { return ok("get_saved_queries").at(0); };
  ok("update_saved_query", {{"id", id}, {"patch", {{"name", nullptr}, {"queryText", "SELECT 2"}}}});
  EXPECT_EQ(only()["name"], "q");
  EXPECT_EQ(only()["query_text"], "SELECT 2");
  // The array form goes by position: name, query text, folder. Null leaves the text alone, while
  // the empty string is a value and clears the folder.
  ok("update_saved_query", {{"id", id}, {"patch", Json::array({"r", nullptr, ""})}});
  EXPECT_EQ(only()["name"], "r");
  EXPECT_EQ(only()["query_text"], "SELECT 2");
  EXPECT_EQ(only()["folder"], "");
  auto before = only()["updated_at"];
  ok("update_saved_query", {{"id", id}, {"patch", Json::object({{"other", 1}})}});
  // A patch with no known key is accepted and changes no field. The times may be equal, since both
  // updates can fall within the clock's resolution.
  EXPECT_GE(only()["updated_at"].get<std::string>(), before.get<std::string>());
  EXPECT_EQ(only()["name"], "r");
  // Too short, too long, a wrongly typed field, and neither object nor array.
  for (const Json& bad :
       {Json::array({"a", "b"}), Json::array({"a", "b", "c", "d"}), Json{{"name", 3}}, Json("x")})
    EXPECT_NE(refused("update_saved_query", {{"id", id}, {"patch", bad}}).find("patch"),
              std::string::npos)
        << bad.dump();
  EXPECT_EQ(only()["name"], "r");
  EXPECT_EQ(ok("update_saved_query", {{"id", "unknown"}, {"patch", Json::object()}}), Json());
  EXPECT_EQ(ok("delete_saved_query", {{"id", "unknown"}}), Json());
  EXPECT_EQ(ok("delete_saved_query", {{"id", id}}), Json());
  EXPECT_TRUE(ok("get_saved_queries").empty());
}

}  // namespace
}  // namespace marovent::test_support
