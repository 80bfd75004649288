/*
 * Calls the saved-query store functions directly, with no command layer between, and checks
 * limits, listing, patches, deletion and a poisoned lock. The fixture supplies connection c1, and
 * list reads back what the calls left in the catalog. Refusals arrive as error texts in the
 * returned result, so tests compare the exact message and then, where it matters, the remaining
 * rows.
 */
#include <gtest/gtest.h>

#include "../support/catalog_fixture.hpp"
#include "store/saved_queries.hpp"

namespace {

using namespace marovent;
using namespace marovent::catalog;

class SavedQueriesTest : public CatalogTest {
 protected:
  SavedQueriesTest() { add_connection("c1"); }

  // Without a connection it lists every query, those that belong to none included.
  std::vector<SavedQueryRow> list(std::optional<std::string> connection = std::nullopt) {
    auto r = list_saved_queries(store, connection);
    EXPECT_TRUE(r) << r.error();
    return r ? *r : std::vector<SavedQueryRow>{};
  }
};

std::string repeat(std::string_view unit, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += unit;
  return s;
}

struct LimitCase {
  const char* label;
  std::string name;
  std::string folder;
  std::string text;
  const char* error;  // null when accepted
};

// The row with both name and folder bad must report the name. Wide characters count once each: 200
// of "é" are 400 bytes and still pass.
TEST_F(SavedQueriesTest, LimitsAreCheckedInOrderNameFolderText) {
  const LimitCase cases[] = {
      {"empty name", "", "", "SELECT 1", "Name must be 1–200 characters"},
      {"201 characters", repeat("a", 201), "", "SELECT 1", "Name must be 1–200 characters"},
      {"200 wide characters", repeat("é", 200), "", "SELECT 1", nullptr},
      {"folder of 101", "q", repeat("f", 101), "SELECT 1", "Folder must be ≤100 characters"},
      {"folder of 100 wide", "q", repeat("ü", 100), "SELECT 1", nullptr},
      {"name and folder bad", "", repeat("f", 101), "SELECT 1", "Name must be 1–200 characters"},
      {"text of exactly 1 MiB", "q", "", std::string(1048576, 'x'), nullptr},
      {"text one byte more", "q", "", std::string(1048577, 'x'), "Query text must be ≤1 MB"},
  };
  for (const auto& c : cases) {
    // The text comes before the folder in the arguments, although the folder is checked first and
    // stands first in LimitCase.
    auto r = save_query(store, "c1", c.name, c.text, c.folder);
    if (c.error) {
      ASSERT_FALSE(r) << c.label;
      EXPECT_EQ(r.error(), c.error) << c.label;
    } else {
      ASSERT_TRUE(r) << c.label << ": " << r.error();
      EXPECT_EQ(r->query_text.size(), c.text.size()) << c.label;
    }
  }
  // One row for each accepted case, so a refused save stores nothing.
  EXPECT_EQ(list().size(), 3u);
}

TEST_F(SavedQueriesTest, SavedRowIsReturnedAsStoredAndListedByItsConnection) {
  auto with = save_query(store, "c1", "Top users", "SELECT * FROM users", "reports");
  auto without = save_query(store, std::nullopt, "Scratch", "SELECT 2", "");
  ASSERT_TRUE(with && without);
  EXPECT_EQ(with->created_at, with->updated_at);
  EXPECT_EQ(without->connection_id, std::nullopt);
  auto mine = list("c1");
  ASSERT_EQ(mine.size(), 1u);
  // Compares the row handed back by the save with the one read again from the catalog.
  EXPECT_EQ(mine[0], *with);
  EXPECT_EQ(list().size(), 2u);
  auto unknown = save_query(store, "nobody", "x", "SELECT 1", "");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "FOREIGN KEY constraint failed");
}

TEST_F(SavedQueriesTest, PatchChangesOnlyGivenFieldsAndMovesTheQueryToTheFront) {
  auto a = save_query(store, "c1", "A", "SELECT 'a'", "one");
  auto b = save_query(store, "c1", "B", "SELECT 'b'", "two");
  ASSERT_TRUE(a && b);
  // Puts a behind b, so that only the update below can bring it to the front. Its creation time is
  // moved too, to show that a patch leaves that one alone.
  sql("UPDATE queries SET updated_at = '2020-01-01T00:00:00+00:00', created_at = "
      "'2020-01-01T00:00:00+00:00' WHERE id = '" +
      a->id + "'");
  // nullopt keeps a field and "" sets it, so this empties the folder and touches neither name nor
  // text.
  ASSERT_TRUE(update_saved_query(store, a->id, std::nullopt, std::nullopt, ""));
  auto rows = list("c1");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, a->id);
  EXPECT_EQ(rows[0].name, "A");
  EXPECT_EQ(rows[0].query_text, "SELECT 'a'");
  EXPECT_EQ(rows[0].folder, "");
  EXPECT_EQ(rows[0].created_at, "2020-01-01T00:00:00+00:00");
  // Times compare correctly as text because they run from year down to second.
  EXPECT_GT(rows[0].updated_at, "2020-01-01T00:00:00+00:00");

  ASSERT_TRUE(update_saved_query(store, b->id, "B2", "SELECT 'b2'", std::nullopt));
  rows = list("c1");
  EXPECT_EQ(rows[0].name, "B2");
  EXPECT_EQ(rows[0].query_text, "SELECT 'b2'");
  EXPECT_EQ(rows[0].folder, "two");
}

// A patch checks text before folder, the reverse of a save. The first call breaks both and reports
// the text; the second breaks name and text and reports the name.
TEST_F(SavedQueriesTest, PatchChecksLimitsInOrderNameTextFolder) {
  auto q = save_query(store, "c1", "A", "SELECT 1", "");
  ASSERT_TRUE(q);
  auto r = update_saved_query(store, q->id, std::nullopt, std::string(1048577, 'x'),
                              std::string(101, 'f'));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Query text must be ≤1 MB");
  r = update_saved_query(store, q->id, "", std::string(1048577, 'x'), std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Name must be 1–200 characters");
  // The whole row is compared, so a refused patch has not moved its update time either.
  EXPECT_EQ(list()[0], *q);
}

TEST_F(SavedQueriesTest, UnknownIdsAreNoError) {
  // Success therefore does not tell a caller that the row existed.
  EXPECT_TRUE(update_saved_query(store, "missing", "x", std::nullopt, std::nullopt));
  EXPECT_TRUE(delete_saved_query(store, "missing"));
  auto q = save_query(store, "c1", "A", "SELECT 1", "");
  ASSERT_TRUE(q);
  ASSERT_TRUE(delete_saved_query(store, q->id));
  EXPECT_TRUE(list().empty());
}

TEST_F(SavedQueriesTest, DeletingTheConnectionDeletesItsQueries) {
  ASSERT_TRUE(save_query(store, "c1", "A", "SELECT 1", ""));
  ASSERT_TRUE(save_query(store, std::nullopt, "B", "SELECT 2", ""));
  // The queries go with their connection through the database itself, since no saved-query
  // function is called here. The query without a connection has nothing to follow and stays.
  sql("DELETE FROM connections WHERE id = 'c1'");
  auto rows = list();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "B");
}

TEST_F(SavedQueriesTest, PoisonedLockComesBeforeThePatchLimitsButAfterTheSaveLimits) {
  poison_store();
  // The empty name breaks a limit, yet the lock is reported: a patch takes the lock first. The
  // save below checks its limits first and never gets as far as the lock.
  auto patch = update_saved_query(store, "x", "", std::nullopt, std::nullopt);
  ASSERT_FALSE(patch);
  EXPECT_EQ(patch.error(), "poisoned lock: another task failed inside");
  auto save = save_query(store, std::nullopt, "", "SELECT 1", "");
  ASSERT_FALSE(save);
  EXPECT_EQ(save.error(), "Name must be 1–200 characters");
}

}  // namespace
