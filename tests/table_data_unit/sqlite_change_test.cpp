/*
 * Sends row, bulk, script and table changes through `execute_change`, then reads the file over the
 * second connection, so both the error text and the stored rows are checked. After a refusal the
 * rows must equal those from before, which shows that nothing was half applied. The rebuild tests
 * also try a dangling child at the end, because a rebuild has to drop a referenced table and still
 * leave foreign keys enforced. Where a user's transaction matters, BEGIN goes through the same app
 * connection as the change.
 */
#include <gtest/gtest.h>

#include <string>

#include "../support/turkish_locale.hpp"
#include "db/grid/changes/change_checks.hpp"
#include "sqlite_change_fixture.hpp"

namespace marovent {
namespace {

// The steps build on each other. After the delete only id 1 is left, so the two inserts get ids 2
// and 3, and ORDER BY id DESC LIMIT 1 finds the row just written.
TEST_F(SqliteChange, RowStatementsByKeyAndRowid) {
  EXPECT_TRUE(apply(row_change("update", {{"id", 1}}, {{"name", "uno"}})));
  EXPECT_EQ(scalar("SELECT name FROM keyed WHERE id = 1"), "uno");
  // `loose` has no primary key and both its rows have a = 'x', so only the rowid can tell them
  // apart.
  EXPECT_TRUE(apply(row_change("update", {{"rowid", 2}}, {{"b", 20}}, "loose")));
  EXPECT_EQ(scalar("SELECT b FROM loose WHERE rowid = 2"), "20");
  EXPECT_TRUE(apply(row_change("delete", {{"id", 2}}, {})));
  EXPECT_EQ(scalar("SELECT count(*) FROM keyed"), "1");
  // Defaults: an empty data object writes a row of defaults.
  EXPECT_TRUE(apply(row_change("insert", {}, Json::object())));
  EXPECT_EQ(scalar("SELECT n FROM keyed ORDER BY id DESC LIMIT 1"), "5");
  // An object value is stored as JSON text with its keys sorted: b is given first, a is written
  // first.
  EXPECT_TRUE(apply(row_change("insert", {}, {{"name", {{"b", 1}, {"a", true}}}})));
  EXPECT_EQ(scalar("SELECT name FROM keyed ORDER BY id DESC LIMIT 1"), R"({"a":true,"b":1})");
}

// The number of rows the key matches decides the outcome: one is applied, none is reported as
// modified or removed, and two are ambiguous and must be left as they were.
TEST_F(SqliteChange, RefusalsAndCountsChangeNothing) {
  struct Case {
    const char* label;
    Json change;
    std::string error;
  };
  // No row of `keyed` has a null id, so the null key matches nothing and ends in the same error as
  // id 99. The NUL case passes its length, 18 characters up to the semicolon plus NUL, space and x
  // = 21, because a plain literal would end at the NUL.
  const Case cases[] = {
      {"gone", row_change("update", {{"id", 99}}, {{"name", "z"}}),
       "row was modified or removed by another session"},
      {"null key", row_change("delete", {{"id", nullptr}}, {}),
       "row was modified or removed by another session"},
      {"two rows share the key", row_change("update", {{"a", "x"}}, {{"b", 7}}, "loose"),
       "ambiguous row match"},
      {"two rows deleted", row_change("delete", {{"a", "x"}}, {}, "loose"), "ambiguous row match"},
      {"no locator", row_change("delete", Json::object(), {}),
       "cannot delete a row without a primary key or row locator"},
      {"not an object",
       [] {
         // "[1]" is valid JSON but an array, so the refusal is about its shape and not about
         // parsing.
         auto c = row_change("update", {{"id", 1}}, {});
         c["new_data"] = "[1]";
         return c;
       }(),
       "change JSON must be an object"},
      {"NUL in ddl", script("ddl", std::string("DELETE FROM keyed;\0 x", 21)),
       "SQLite does not accept the NUL character (U+0000) in statement text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto r = apply(c.change);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
  }
  // Values are listed, not just counted: an update that touched both 'x' rows before the refusal
  // would show as 7,7. The names show that the DELETE in front of the NUL did not run.
  EXPECT_EQ(scalar("SELECT group_concat(b) FROM loose"), "1,2");
  EXPECT_EQ(scalar("SELECT group_concat(name) FROM keyed"), "one,two");
}

TEST_F(SqliteChange, BulkInsertIsWholeOrNothing) {
  // Row numbers in errors start at 1: {5, 500} is the third row, and the two good rows before it
  // must go too.
  auto failed = apply(bulk("parent", {"id", "v"}, {{3, 3}, {4, 4}, {5, 500}}));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "row 3: CHECK constraint failed: v < 100");
  EXPECT_EQ(scalar("SELECT count(*) FROM parent"), "2");

  // The first row is complete and the second lacks v. If {3, 3} had stayed, the later insert of id
  // 3 would fail on the primary key.
  auto short_row = apply(bulk("parent", {"id", "v"}, {{3, 3}, {4}}));
  ASSERT_FALSE(short_row);
  EXPECT_EQ(short_row.error(), "row 2: wrong number of parameters: 1 given, 2 needed");

  // With no columns at all, only the row prefix of the message is fixed here.
  auto no_columns = apply(bulk("parent", Json::array(), {Json::array()}));
  ASSERT_FALSE(no_columns);
  EXPECT_TRUE(no_columns.error().starts_with("row 1: ")) << no_columns.error();

  // A list of no rows is a success that writes nothing.
  EXPECT_TRUE(apply(bulk("parent", {"id", "v"}, Json::array())));
  // The schema of the change is not used: the rows go to "main".
  EXPECT_TRUE(apply(bulk("parent", {"id", "v"}, {{3, 3}, {4, 4}})));
  // The 2 rows from the fixture plus ids 3 and 4, with nothing left from the refused attempts.
  EXPECT_EQ(scalar("SELECT count(*) FROM parent"), "4");
}

// A change never joins the transaction the user left open in the query editor: every type is
// refused and nothing runs.
TEST_F(SqliteChange, EveryChangeIsRefusedWhileTheUsersTransactionIsOpen) {
  // Goes through "lite", since a BEGIN on `probe` would open a transaction on another connection
  // and not on the one the changes use.
  auto editor = [&](const std::string& sql) {
    return call("execute_query_multi", {{"connectionId", "lite"}, {"query", sql}});
  };
  ASSERT_TRUE(editor("BEGIN; INSERT INTO parent VALUES (7, 7);"));
  for (const auto& change : test_support::one_change_of_each_type("main")) {
    auto r = apply(change);
    ASSERT_FALSE(r) << change.dump();
    EXPECT_EQ(r.error(),
              "A transaction is open on this connection; commit or roll it back in the query "
              "editor first")
        << change.dump();
  }
  // Row 7 must vanish with the rollback, which it can only do if the refused changes left the
  // user's transaction open.
  ASSERT_TRUE(editor("ROLLBACK"));
  EXPECT_EQ(scalar("SELECT group_concat(id) FROM parent"), "1,2");
  EXPECT_EQ(scalar("SELECT group_concat(name) FROM keyed"), "one,two");
  EXPECT_EQ(scalar("SELECT count(*) FROM loose"), "2");
  // Once the transaction is over, the same connection accepts changes again.
  EXPECT_TRUE(apply(bulk("parent", {"id", "v"}, {{8, 8}})));
  EXPECT_EQ(scalar("SELECT group_concat(id) FROM parent"), "1,2,8");

  // Empty texts, and a rebuild that would end its own transaction, are refused before they run.
  EXPECT_EQ(apply(script("ddl", " -- nothing ")).error(), "SQL text is empty");
  EXPECT_EQ(
      apply(script("rebuild_table", "CREATE TABLE r1 (x); COMMIT; CREATE TABLE r2 (x);")).error(),
      "A rebuild script must not end its transaction (COMMIT or ROLLBACK)");
  // r1 stands before the COMMIT in the script, so its absence shows that the text was checked
  // before its first statement ran.
  EXPECT_EQ(scalar("SELECT count(*) FROM sqlite_master WHERE name IN ('r1', 'r2')"), "0");
}

// A rebuild's own COMMIT is found in every case and every locale: in a Turkish one the C library
// would read "commit" as "COMMiT".
TEST_F(SqliteChange, ARebuildThatEndsItsTransactionIsRefusedInAnyLocale) {
  TurkishLocale turkish;
  EXPECT_EQ(
      apply(script("rebuild_table", "CREATE TABLE r1 (x); commit; CREATE TABLE r2 (x);")).error(),
      "A rebuild script must not end its transaction (COMMIT or ROLLBACK)");
  EXPECT_EQ(scalar("SELECT count(*) FROM sqlite_master WHERE name IN ('r1', 'r2')"), "0");
}

// A ddl script may hold several statements and runs them all, while an alter_table text may hold
// just one.
TEST_F(SqliteChange, ScriptsAndOneStatementTexts) {
  EXPECT_TRUE(apply(script("ddl", "CREATE TABLE d1 (x); CREATE TABLE d2 (x);")));
  EXPECT_EQ(scalar("SELECT count(*) FROM sqlite_master WHERE name IN ('d1', 'd2')"), "2");
  Json alter{{"type", "alter_table"},
             {"id", "a"},
             {"schema", "main"},
             {"table", "d1"},
             {"sql", "ALTER TABLE d1 ADD y; ALTER TABLE d1 ADD z;"},
             {"rollback_sql", ""}};
  // A one-statement text that holds two is refused whole, not cut after the first.
  EXPECT_FALSE(apply(alter));
  // Only x is there, so not even the first ADD took effect.
  EXPECT_EQ(scalar("SELECT group_concat(name) FROM pragma_table_info('d1')"), "x");
  // Emptying keeps the table, or the count after it could not be prepared; dropping removes d2
  // from the schema.
  EXPECT_TRUE(
      apply({{"type", "empty_table"}, {"id", "e"}, {"schema", "main"}, {"table", "loose"}}));
  EXPECT_EQ(scalar("SELECT count(*) FROM loose"), "0");
  EXPECT_TRUE(apply({{"type", "drop_table"}, {"id", "d"}, {"schema", "main"}, {"table", "d2"}}));
  EXPECT_EQ(scalar("SELECT count(*) FROM sqlite_master WHERE name = 'd2'"), "0");
}

// Copies `parent` under a temporary name, drops the old table and gives the copy its name. The new
// column w is not in the copied list, so it is NULL in the old rows.
const char* const kRebuildParent =
    "CREATE TABLE _mv_parent_tmp (id INTEGER PRIMARY KEY, v INTEGER, w TEXT);"
    "INSERT INTO _mv_parent_tmp (id, v) SELECT id, v FROM parent;"
    "DROP TABLE parent;"
    "ALTER TABLE _mv_parent_tmp RENAME TO parent;";

TEST_F(SqliteChange, RebuildKeepsTheChildren) {
  ASSERT_TRUE(apply(script("rebuild_table", kRebuildParent)));
  // With foreign keys enforced, DROP TABLE first deletes the table's rows, and ON DELETE CASCADE
  // would then empty `child`. Both children survive only if enforcement is off while the script
  // runs.
  EXPECT_EQ(scalar("SELECT count(*) FROM child"), "2");
  EXPECT_EQ(scalar("SELECT group_concat(name) FROM pragma_table_info('parent')"), "id,v,w");
  // Foreign keys are back on for the session: a dangling child is refused.
  auto dangling = apply(row_change("insert", {}, {{"id", 12}, {"parent_id", 99}}, "child"));
  ASSERT_FALSE(dangling);
  EXPECT_EQ(dangling.error(), "FOREIGN KEY constraint failed");
}

TEST_F(SqliteChange, FailedRebuildLeavesEverythingAsBefore) {
  // The view names `parent`, so the script fails late: the copy and the drop succeed, then the
  // RENAME finds a view whose table is gone. The undo therefore has to bring back a table already
  // dropped.
  ASSERT_TRUE(probe->execute("CREATE VIEW v AS SELECT id FROM parent;"));
  auto failed = apply(script("rebuild_table", kRebuildParent));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "error in view v: no such table: main.parent");
  EXPECT_EQ(scalar("SELECT group_concat(name) FROM pragma_table_info('parent')"), "id,v");
  EXPECT_EQ(scalar("SELECT count(*) FROM child"), "2");
  // In LIKE a bare underscore matches any one character, so the underscores are escaped to find
  // only names that begin with _mv_.
  EXPECT_EQ(scalar("SELECT count(*) FROM sqlite_master WHERE name LIKE '\\_mv\\_%' ESCAPE '\\'"),
            "0");
  // The failed path must switch foreign keys on again too, not only the successful one.
  auto dangling = apply(row_change("insert", {}, {{"id", 12}, {"parent_id", 99}}, "child"));
  EXPECT_FALSE(dangling);

  ASSERT_TRUE(call("execute_query_multi", {{"connectionId", "lite"}, {"query", "BEGIN"}}));
  auto inside = apply(script("rebuild_table", kRebuildParent));
  ASSERT_FALSE(inside);
  EXPECT_EQ(inside.error(), db::kUserTransactionOpen);
}

// A rebuild is kept unless it leaves a row whose key matches nothing that did not already: a
// file may hold such rows from before, written with foreign keys off.
TEST_F(SqliteChange, RebuildIsRefusedOnlyForTheViolationsItMakes) {
  // The copy keeps the parent rows named, and the script writes one row elsewhere, which
  // shows it took effect once.
  auto keeping = [](const std::string& ids) {
    // `ids` goes straight into the IN list. With "1, 2" the copy is complete; with "1" parent 2 is
    // lost and child 11, which points to it, is left dangling.
    return "INSERT INTO loose VALUES ('rebuilt', 0);"
           "CREATE TABLE _mv_parent_tmp (id INTEGER PRIMARY KEY, v INTEGER);"
           "INSERT INTO _mv_parent_tmp (id, v) SELECT id, v FROM parent WHERE id IN (" +
           ids + ");DROP TABLE parent;ALTER TABLE _mv_parent_tmp RENAME TO parent;";
  };
  // The text names the two tables but no rows, so it is the same whether or not an older dangling
  // row exists.
  const std::string refused =
      "the rebuild would leave rows of child whose foreign key matches no row of parent";
  struct Case {
    const char* label;
    bool older_dangling;  // child 12 names parent 99, which never existed
    std::string ids;
    bool kept;
  };
  const Case cases[] = {
      {"clean before and after", false, "1, 2", true},
      {"an older dangling row stays as it was", true, "1, 2", true},
      {"a row left dangling by the copy", false, "1", false},
      {"a new dangling row beside an older one", true, "1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(probe->execute(
        "PRAGMA foreign_keys=OFF; DELETE FROM child; DELETE FROM parent; DELETE FROM loose;"
        "INSERT INTO parent VALUES (1, 1), (2, 2); INSERT INTO child VALUES (10, 1), (11, 2);"
        "PRAGMA foreign_keys=ON;"));
    if (c.older_dangling) {
      // Enforcement has to be off for this insert, or child 12 would be refused for want of a
      // parent 99.
      ASSERT_TRUE(probe->execute(
          "PRAGMA foreign_keys=OFF; INSERT INTO child VALUES (12, 99); PRAGMA foreign_keys=ON;"));
    }
    auto r = apply(script("rebuild_table", keeping(c.ids)));
    if (c.kept) {
      EXPECT_TRUE(r) << r.error();
      EXPECT_EQ(scalar("SELECT count(*) FROM loose"), "1");
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), refused);
      // The script's first INSERT is undone along with the rest.
      EXPECT_EQ(scalar("SELECT count(*) FROM loose"), "0");
    }
    // Either kept whole or refused whole: the parent rows are both there in every case.
    EXPECT_EQ(scalar("SELECT group_concat(id) FROM parent"), "1,2");
    // The older dangling child 12 is neither repaired nor removed, whether the rebuild is kept or
    // refused.
    EXPECT_EQ(scalar("SELECT group_concat(id) FROM child"),
              c.older_dangling ? "10,11,12" : "10,11");
    EXPECT_EQ(scalar("SELECT count(*) FROM sqlite_master WHERE name = '_mv_parent_tmp'"), "0");
  }
  // Foreign keys are on again for the session after every path.
  auto dangling = apply(row_change("insert", {}, {{"id", 13}, {"parent_id", 98}}, "child"));
  ASSERT_FALSE(dangling);
  EXPECT_EQ(dangling.error(), "FOREIGN KEY constraint failed");
}

// Table t does not exist and "x" is not valid SQL, yet the error is about the connection: it is
// looked up before the change is looked at any further.
TEST_F(SqliteChange, UnknownConnectionForEveryVariant) {
  for (const auto& c : {row_change("update", {{"id", 1}}, {}), row_change("insert", {}, {}),
                        row_change("delete", {{"id", 1}}, {}), script("ddl", "x"),
                        script("rebuild_table", "x"), bulk("t", {"a"}, {{1}})}) {
    auto r = call("execute_change", {{"connectionId", "nope"}, {"change", c}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Connection not found");
  }
  // Type names are case-sensitive: "ddl" is known and "DDL" is not. The change fails while the
  // arguments are read, and only the start of the message is compared.
  auto bad = call("execute_change", {{"connectionId", "lite"}, {"change", {{"type", "DDL"}}}});
  ASSERT_FALSE(bad);
  EXPECT_TRUE(
      bad.error().starts_with("invalid args `change` for command `execute_change`: "
                              "unknown variant `DDL`"))
      << bad.error();
}

}  // namespace
}  // namespace marovent
