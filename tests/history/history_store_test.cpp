/*
 * Tests the query history that the catalog keeps per connection: recording runs, listing them
 * newest first, toggling favourites, clearing and limiting the number kept. Most tests insert
 * through run(), which numbers the ids, and read back through history(); where order matters,
 * spread_times() sets the times in between. A run whose text equals the connection's newest entry
 * refreshes that entry instead of adding one. The final test puts the store behind a lock and
 * feeds it through HistoryWriter instead.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "../support/catalog_fixture.hpp"
#include "store/history.hpp"
#include "store/history_writer.hpp"
#include "util/poisonable.hpp"

namespace {

using namespace marovent;
using namespace marovent::catalog;

class HistoryTest : public CatalogTest {
 protected:
  // History rows refer to a saved connection by foreign key, so both must exist before any run is
  // inserted.
  HistoryTest() {
    add_connection("c1");
    add_connection("c2");
  }

  // The number advances on each call, also when the run is folded into an existing entry, so the
  // ids in the table can have gaps.
  void run(const std::string& connection, const std::string& text, std::string status = "success",
           std::optional<std::string> error = std::nullopt, std::optional<std::int64_t> ms = 5,
           std::optional<std::int64_t> rows = 1) {
    auto r = insert_query_history(store, {fmt::format("id-{}", ++next_id_), connection, text, ms,
                                          rows, std::move(status), std::move(error), ""});
    ASSERT_TRUE(r) << r.error();
  }

  // A limit of -1 means no limit. A failed read is reported and gives an empty list, so tests that
  // expect an error call get_query_history themselves.
  std::vector<QueryHistoryEntry> history(std::optional<std::string> connection = "c1",
                                         std::int64_t limit = -1, std::int64_t offset = 0) {
    auto r = get_query_history(store, connection, limit, offset);
    EXPECT_TRUE(r) << r.error();
    return r ? *r : std::vector<QueryHistoryEntry>{};
  }

  // Gives a connection's entries distinct times, oldest first in the order of their ids.
  void spread_times(const std::string& connection) {
    // Runs inserted in a quick loop could otherwise share a time. The number after "id-" becomes
    // minutes past midnight: id-19 gets 00:19:00.
    sql("UPDATE query_history SET executed_at = strftime('%Y-%m-%dT%H:%M:%S+00:00', "
        "'2026-01-01', '+' || CAST(substr(id, 4) AS INTEGER) || ' minutes') "
        "WHERE connection_id = '" +
        connection + "'");
  }

  int next_id_ = 0;
};

TEST_F(HistoryTest, SameTextTwiceInARowRefreshesOneEntry) {
  run("c1", "SELECT 1", "error", "boom", 7, std::nullopt);
  auto first = history().at(0);
  ASSERT_TRUE(set_history_favorite(store, first.id, "c1"));
  run("c1", "SELECT 1", "success", std::nullopt, 9, 3);
  auto entries = history();
  ASSERT_EQ(entries.size(), 1u);
  // The second run was handed in as id-2; the entry keeps its first id and its favourite mark
  // while the outcome fields are replaced, the error with null.
  EXPECT_EQ(entries[0].id, "id-1");
  EXPECT_EQ(entries[0].status, "success");
  EXPECT_EQ(entries[0].error_message, std::nullopt);
  EXPECT_EQ(entries[0].execution_time_ms, 9);
  EXPECT_EQ(entries[0].row_count, 3);
  EXPECT_TRUE(entries[0].favorite);
  EXPECT_GE(entries[0].executed_at, first.executed_at);
}

TEST_F(HistoryTest, OnlyTheNewestEntryIsFoldedAndOnlyByteEqualText) {
  // Six runs leave five entries. The third does not fold into the first because "SELECT 2" is the
  // newest by then; case and a trailing space also make a different text, so only the last two
  // fold.
  for (auto text : {"SELECT 1", "SELECT 2", "SELECT 1", "select 1", "SELECT 1 ", "SELECT 1 "})
    run("c1", text);
  EXPECT_EQ(history().size(), 5u);
  run("c2", "SELECT 1 ");  // another connection's newest entry is its own
  EXPECT_EQ(history("c2").size(), 1u);
}

TEST_F(HistoryTest, FiveHundredAndFirstEntryRemovesTheOldestFavouriteOrNot) {
  for (int i = 0; i < 500; ++i) run("c1", fmt::format("SELECT {}", i));
  run("c2", "SELECT 'other'");
  spread_times("c1");
  ASSERT_TRUE(set_history_favorite(store, "id-1", "c1"));
  // This run keeps its real time, so the test relies on a clock later than the spread times of 1
  // January 2026. It is c1's 501st entry and pushes out id-1, although that is a favourite.
  run("c1", "SELECT 'newest'");
  auto entries = history();
  ASSERT_EQ(entries.size(), 500u);
  EXPECT_EQ(entries.front().query_text, "SELECT 'newest'");
  EXPECT_EQ(entries.back().id, "id-2");
  EXPECT_EQ(history("c2").size(), 1u);
}

TEST_F(HistoryTest, RefreshingTheNewestEntryAlsoPrunes) {
  // More than the limit, as rows written by an older build could be.
  sql("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 502) "
      "INSERT INTO query_history (id, connection_id, query_text, status, executed_at) "
      "SELECT 'id-' || n, 'c1', 'q' || n, 'success', "
      "strftime('%Y-%m-%dT%H:%M:%S+00:00', '2026-01-01', '+' || n || ' minutes') FROM s");
  // The text matches the newest row, so nothing is added, yet the 502 rows are cut to 500: id-1
  // and id-2 go and id-3 becomes the oldest.
  run("c1", "q502");
  auto entries = history();
  ASSERT_EQ(entries.size(), 500u);
  EXPECT_EQ(entries.front().id, "id-502");
  EXPECT_EQ(entries.back().id, "id-3");
}

TEST_F(HistoryTest, PagesNewestFirstWithinAndAcrossConnections) {
  // Run i gets id i + 1, so c1 holds the odd ids 1 to 119 and c2 the even ones. Skipping 50 of
  // c1's entries leads from 119 to 119 - 2 * 50 = 19; skipping 50 across both leads from 120 to
  // 70.
  for (int i = 0; i < 120; ++i) run(i % 2 ? "c2" : "c1", fmt::format("SELECT {}", i));
  spread_times("c1");
  spread_times("c2");
  auto page = history("c1", 50, 50);
  ASSERT_EQ(page.size(), 10u);
  EXPECT_EQ(page.front().id, "id-19");  // the 51st newest of c1's 60 entries
  auto all = history(std::nullopt, 50, 50);
  ASSERT_EQ(all.size(), 50u);
  EXPECT_EQ(all.front().id, "id-70");
  EXPECT_EQ(all.back().id, "id-21");
  EXPECT_EQ(history(std::nullopt, -1, 0).size(), 120u);
}

TEST_F(HistoryTest, FavouriteTogglesAndWrongOwnerIsNotFound) {
  run("c1", "SELECT 1");
  ASSERT_TRUE(set_history_favorite(store, "id-1", "c1"));
  EXPECT_TRUE(history()[0].favorite);
  ASSERT_TRUE(set_history_favorite(store, "id-1", "c1"));
  EXPECT_FALSE(history()[0].favorite);
  // An existing id under the wrong connection and an unknown id give the same error, and the check
  // after the loop shows that the refused call did not toggle the mark.
  for (auto [id, owner] : {std::pair{"id-1", "c2"}, std::pair{"nope", "c1"}}) {
    auto r = set_history_favorite(store, id, owner);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "History entry not found");
  }
  EXPECT_FALSE(history()[0].favorite);
}

TEST_F(HistoryTest, ClearingOneConnectionKeepsTheOthersAndClearingAllEmptiesTheTable) {
  run("c1", "SELECT 1");
  run("c2", "SELECT 2");
  ASSERT_TRUE(set_history_favorite(store, "id-1", "c1"));
  ASSERT_TRUE(clear_query_history(store, "c1"));
  EXPECT_TRUE(history("c1").empty());
  EXPECT_EQ(history("c2").size(), 1u);
  ASSERT_TRUE(clear_query_history(store, std::nullopt));
  EXPECT_TRUE(history(std::nullopt).empty());
}

// The error is SQLite's own text for the failed constraint, so rewording the status check in the
// schema changes what is expected here.
TEST_F(HistoryTest, CatalogRefusalsPassThrough) {
  auto unknown =
      insert_query_history(store, {"x", "nobody", "SELECT 1", {}, {}, "success", {}, ""});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "FOREIGN KEY constraint failed");
  auto bad_status = insert_query_history(store, {"y", "c1", "SELECT 1", {}, {}, "ok", {}, ""});
  ASSERT_FALSE(bad_status);
  EXPECT_EQ(bad_status.error(), "CHECK constraint failed: status IN ('success', 'error')");
}

TEST_F(HistoryTest, ListFailsWholeOnARowItCannotRead) {
  run("c1", "SELECT 1");
  // SQLite stores text that does not convert to a number as text even in an integer column, so the
  // bad value gets in and fails only on reading. Index 4 counts from zero: row_count is the fifth
  // column read.
  sql("UPDATE query_history SET row_count = 'many'");
  auto r = get_query_history(store, "c1", 10, 0);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Invalid column type at index: 4, name: row_count");
}

TEST_F(HistoryTest, EntryJsonHasItsFieldsInOrder) {
  run("c1", "SELECT 1", "error", "boom", std::nullopt, std::nullopt);
  Json j = to_json(history()[0]);
  std::vector<std::string> keys;
  for (auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "connection_id", "query_text",
                                            "execution_time_ms", "row_count", "status",
                                            "error_message", "executed_at", "favorite"}));
  EXPECT_EQ(j["execution_time_ms"], nullptr);
  EXPECT_EQ(j["error_message"], "boom");
  EXPECT_EQ(j["favorite"], false);
}

TEST_F(HistoryTest, PoisonedLockIsReported) {
  poison_store();
  auto r = get_query_history(store, std::nullopt, 10, 0);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "poisoned lock: another task failed inside");
}

}  // namespace

namespace {

// The writer records every run handed to it, in the order handed in, also what still waits when
// it stops; a flush returns once every run handed in before it is listed. A run that cannot be
// written (its connection is not saved) is dropped alone.
TEST_F(HistoryTest, TheWriterRecordsEveryRunInOrderAndWhatWaitsWhenItStops) {
  // The fixture's store is moved from here on, so run() and history() must not be used below.
  // Declared before the writer, guarded also outlives it.
  Poisonable<Store> guarded(std::move(store));
  auto texts = [&](const std::string& connection) {
    // The guard is held until the list is copied and released on return, so the writer can take
    // the lock again afterwards.
    auto s = guarded.lock();
    EXPECT_TRUE(s);
    std::vector<std::string> out;
    // Held here: a range over value() of the temporary would outlive the entries it reads.
    auto entries = get_query_history(**s, connection, -1, 0);
    for (const auto& e : entries.value()) out.push_back(e.query_text);
    return out;
  };
  auto run = [](int i) {
    // Each i divisible by 3 goes to a connection that does not exist and is refused by the foreign
    // key, which mixes failing runs among the good ones.
    return HistoryRecord{fmt::format("w-{}", i),
                         i % 3 ? "c1" : "nobody",
                         fmt::format("SELECT {}", i),
                         1,
                         1,
                         "success",
                         std::nullopt,
                         ""};
  };
  {
    HistoryWriter writer(guarded);
    // Of 1200 runs, 400 are refused and 800 are for c1. Each group of three numbers gives c1 two,
    // so its newest 500 span 250 groups, from 3 * 150 + 1 = 451 up to 1199.
    for (int i = 0; i < 1200; ++i) writer.record(run(i));
    writer.flush();
    auto listed = texts("c1");
    ASSERT_EQ(listed.size(), static_cast<std::size_t>(kHistoryPerConnection));
    EXPECT_EQ(listed.front(), "SELECT 1199");
    EXPECT_EQ(listed.back(), "SELECT 451");  // the 500 newest of c1's, newest first
    // No flush follows, so these runs may still be waiting when the block ends and the writer's
    // destructor has to write them. 1209 is divisible by 3 and refused, which leaves 1208 as c1's
    // newest.
    for (int i = 1200; i < 1210; ++i) writer.record(run(i));
  }
  EXPECT_EQ(texts("c1").front(), "SELECT 1208");
  EXPECT_TRUE(texts("nobody").empty());
}

}  // namespace
