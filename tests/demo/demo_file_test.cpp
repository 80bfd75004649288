/*
 * Tests the demo file on its own, without the application: when it is kept, when it is rebuilt and
 * what the seed puts into it. ensure_demo_file goes by the version stored in the file: 3 or higher
 * stays untouched, and anything lower or unreadable is replaced. write_seeded_file does the
 * writing, and must leave either a whole new file or the state from before. The dataset cases pin
 * exact counts and values, so a change to the seed script has to be matched here.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../support/scratch_dir.hpp"
#include "../support/sqlite_probe.hpp"
#include "demo/demo_file.hpp"
#include "demo/seed_script.hpp"

namespace {

using marovent::demo::ensure_demo_file;
using marovent::demo::seed_script;
using marovent::demo::write_seeded_file;

class DemoFileTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  // Declared after dir, because members are initialised in order and this one uses dir.
  std::filesystem::path path = dir.path() / "demo.db";
};

TEST_F(DemoFileTest, MissingFileIsCreatedAtVersionThreeWithTheDatasetRowCounts) {
  ASSERT_TRUE(ensure_demo_file(path));
  SqliteProbe db(path);
  EXPECT_EQ(db.scalar("PRAGMA user_version"), "3");
  // The counts depend on each other. Orders 1 to 5 have three lines and the other 45 have two, so
  // order_items holds 15 + 90 = 105 rows, and order_summary has one row for each of the 50 orders.
  const std::pair<const char*, const char*> counts[] = {
      {"users", "20"},
      {"categories", "6"},
      {"products", "24"},
      {"addresses", "23"},
      {"orders", "50"},
      {"order_items", "105"},
      {"audit_log", "500"},
      {"files", "8"},
      {"page_views", "100"},
      {"app_settings", "6"},
      {"marketing_campaigns", "0"},
      {"order_summary", "50"},
  };
  for (auto [table, count] : counts)
    EXPECT_EQ(db.scalar(std::string("SELECT COUNT(*) FROM ") + table), count) << table;
  EXPECT_TRUE(db.rows("PRAGMA foreign_key_check").empty());
}

TEST_F(DemoFileTest, SchemaHasItsTablesViewAndIndexes) {
  ASSERT_TRUE(ensure_demo_file(path));
  SqliteProbe db(path);
  // Names starting with sqlite_ are SQLite's own, such as the automatic indexes behind keys, and
  // are left out. Sorting by type and then name gives the fixed order of the list below: indexes,
  // tables, view.
  auto names = db.rows(
      "SELECT type || ':' || name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
      "ORDER BY type, name");
  std::vector<std::string> flat;
  for (auto& r : names) flat.push_back(r[0]);
  EXPECT_EQ(flat, (std::vector<std::string>{
                      "index:idx_audit_log_created_at", "index:idx_order_items_product_id",
                      "index:idx_orders_status", "index:idx_orders_user_id",
                      "index:idx_page_views_viewed_at", "table:addresses", "table:app_settings",
                      "table:audit_log", "table:categories", "table:files",
                      "table:marketing_campaigns", "table:order_items", "table:orders",
                      "table:page_views", "table:products", "table:users", "view:order_summary"}));
  // A composite key on order_items and no key at all on page_views.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM pragma_table_info('order_items') WHERE pk > 0"), "2");
  // In table_info, pk is a column's position within the primary key, counted from 1, or 0 outside
  // it. Counting pk > 0 thus gives the number of key columns.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM pragma_table_info('page_views') WHERE pk > 0"), "0");
  // SQLite keeps a declared type as written, even one it does not know, so "json" can be read
  // back.
  EXPECT_EQ(db.scalar("SELECT type FROM pragma_table_info('users') WHERE name = 'preferences'"),
            "json");
}

TEST_F(DemoFileTest, GeneratedRowsFollowTheirRules) {
  ASSERT_TRUE(ensure_demo_file(path));
  SqliteProbe db(path);
  // Orders 1 to 5 have three lines, the others two.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM order_summary WHERE item_count = "
                      "CASE WHEN order_id <= 5 THEN 3 ELSE 2 END"),
            "50");
  // Totals are the rounded sums of their lines.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM orders o WHERE o.total = (SELECT ROUND(SUM("
                      "quantity * unit_price), 2) FROM order_items WHERE order_id = o.id)"),
            "50");
  // Every order ships to its user's primary address; users 19 and 20 have no orders.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM orders o JOIN addresses a ON a.id = "
                      "o.shipping_address_id WHERE a.user_id = o.user_id AND a.is_primary = 1"),
            "50");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM orders WHERE user_id IN (19, 20)"), "0");
  // Both sides are counted from the file. Ids 1 to 48 make four full rounds of 12 with five
  // matches each, and of 49 and 50 only 50 matches (50 % 12 = 2), which makes 21 shipped orders.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM orders WHERE shipped_at IS NOT NULL"),
            db.scalar("SELECT COUNT(*) FROM orders WHERE id % 12 IN (2, 3, 4, 7, 11)"));
  EXPECT_EQ(db.scalar("SELECT status || '|' || COALESCE(notes, 'NULL') FROM orders WHERE id = 3"),
            "delivered|Ship after the 15th — office move in progress.");
  // Unit prices are the product prices; quantities follow n mod 5.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM order_items oi JOIN products p ON p.id = "
                      "oi.product_id WHERE oi.unit_price = p.price"),
            "105");
  EXPECT_EQ(db.scalar("SELECT quantity FROM order_items WHERE order_id = 5 AND product_id = 5"),
            "3");
  // The audit log runs 1..500 with its JSON details and NULL users on every ninth row.
  EXPECT_EQ(db.scalar("SELECT MIN(id) || '-' || MAX(id) FROM audit_log"), "1-500");
  // 500 / 9 rounded down is 55.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM audit_log WHERE user_id IS NULL"), "55");
  // Compared as text, so the order of the keys and the lack of spaces count too.
  EXPECT_EQ(db.scalar("SELECT details FROM audit_log WHERE id = 6"),
            R"({"page":"/checkout","retries":0,"row":6,"region":"us-west"})");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM audit_log WHERE details IS NULL"), "71");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM audit_log WHERE details IS NOT NULL AND "
                      "NOT json_valid(details)"),
            "0");
  // The table has no key of its own, so the first row is picked by SQLite's built-in rowid.
  EXPECT_EQ(db.scalar("SELECT url || ' ' || session_id FROM page_views WHERE rowid = 1"),
            "/products/2 sess-002");
  // Counting all 100 rows shows that no page view lies in the future at the time of the test.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM page_views WHERE viewed_at <= datetime('now')"), "100");
}

TEST_F(DemoFileTest, FixedRowsHoldTheirShapes) {
  ASSERT_TRUE(ensure_demo_file(path));
  SqliteProbe db(path);
  // The inner query puts the rows in id order before they are joined, so the nth length belongs to
  // the nth file.
  EXPECT_EQ(db.scalar("SELECT group_concat(length(content), ',') FROM (SELECT content FROM files "
                      "ORDER BY id)"),
            "64,117,80,86,59,91,88,37");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM files WHERE hex(content) LIKE '89504E47%' AND id = 1"),
            "1");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM users WHERE preferences IS NULL"), "1");
  EXPECT_EQ(db.scalar("SELECT id FROM users WHERE phone IS NULL"), "11");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM users WHERE updated_at = last_login_at"), "20");
  // json_extract gives a JSON true back as the integer 1.
  EXPECT_EQ(db.scalar("SELECT json_extract(preferences, '$.notifications.push') FROM users "
                      "WHERE id = 4"),
            "1");
  // In LIKE each underscore stands for exactly one character, so a SKU is "MV-", three characters,
  // a dash and three more.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM products WHERE json_valid(attributes) AND sku LIKE "
                      "'MV-___-___'"),
            "24");
  EXPECT_EQ(db.scalar("SELECT json_type(attributes, '$.tips') FROM products WHERE id = 20"),
            "array");
  EXPECT_EQ(db.scalar("SELECT json_type(attributes, '$.inputs') FROM products WHERE id = 22"),
            "array");
  // Of the 23 addresses these 3 are secondary, which leaves 20 primary ones, as many as there are
  // users.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM addresses WHERE is_primary = 0"), "3");
  EXPECT_EQ(db.scalar("SELECT parent_id FROM categories WHERE slug = 'monitors'"), "1");
  EXPECT_EQ(db.scalar("SELECT value FROM app_settings WHERE key = 'site_name'"),
            "Marovent Demo Store");
}

TEST_F(DemoFileTest, CurrentFileIsKeptWithTheUsersChanges) {
  ASSERT_TRUE(ensure_demo_file(path));
  {
    // Deleting rows and even dropping a table leaves the stored version at 3, and only that
    // version decides whether the file is kept. The block closes the probe before the file is
    // checked again.
    SqliteProbe db(path);
    db.exec("DELETE FROM audit_log WHERE id > 10; DROP TABLE marketing_campaigns");
  }
  ASSERT_TRUE(ensure_demo_file(path));
  SqliteProbe db(path);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM audit_log"), "10");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'marketing_campaigns'"),
            "0");
}

// Each of these is taken for an outdated file and replaced by a freshly seeded one.
TEST_F(DemoFileTest, OutdatedOrUnreadableFilesAreRebuilt) {
  const std::pair<const char*, std::string> cases[] = {
      {"empty file", ""},
      {"not a database", std::string(4096, 'x')},
      {"version 0", "PRAGMA user_version = 0; CREATE TABLE t(x)"},
      {"version 1", "PRAGMA user_version = 1; CREATE TABLE t(x)"},
      {"version 2", "PRAGMA user_version = 2; CREATE TABLE t(x)"},
  };
  for (const auto& [label, content] : cases) {
    // Takes away the seeded file of the round before, so each case starts from its own contents.
    std::filesystem::remove(path);
    if (content.starts_with("PRAGMA"))
      SqliteProbe(path, true).exec(content);
    else
      std::ofstream(path, std::ios::binary) << content;
    ASSERT_TRUE(ensure_demo_file(path)) << label;
    SqliteProbe db(path);
    EXPECT_EQ(db.scalar("PRAGMA user_version"), "3") << label;
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM users"), "20") << label;
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 't'"), "0") << label;
  }
}

TEST_F(DemoFileTest, NewerVersionStaysEvenWithoutTables) {
  // Version 7 is above the current 3, so the file stays as it is although it has no tables. A
  // missing table is no reason to rebuild, and a newer file is not set back.
  SqliteProbe(path, true).exec("PRAGMA user_version = 7");
  ASSERT_TRUE(ensure_demo_file(path));
  SqliteProbe db(path);
  EXPECT_EQ(db.scalar("PRAGMA user_version"), "7");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM sqlite_master"), "0");
}

TEST_F(DemoFileTest, SeedThatFailsPartWayLeavesNoCurrentLookingFile) {
  // The bad statement follows the complete script, so the failure comes as late as possible, after
  // all the seed's own statements have run. A file left behind at that point could pass for a
  // finished one and would then be kept for good.
  auto r = write_seeded_file(path, seed_script() + "\nINSERT INTO nowhere VALUES (1);");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Failed to seed demo DB: no such table: nowhere");
  EXPECT_FALSE(std::filesystem::exists(path));
  // The next start builds it whole.
  ASSERT_TRUE(ensure_demo_file(path));
  EXPECT_EQ(SqliteProbe(path).scalar("SELECT COUNT(*) FROM audit_log"), "500");
}

TEST_F(DemoFileTest, FailedSeedLeavesThePreviousFileAndNothingBesideIt) {
  ASSERT_TRUE(ensure_demo_file(path));
  // The seed does not have this table, so finding it later proves that the old file is still there
  // and was not rebuilt.
  SqliteProbe(path).exec("CREATE TABLE user_made(x)");
  auto r = write_seeded_file(path, seed_script() + "\nINSERT INTO nowhere VALUES (1);");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Failed to seed demo DB: no such table: nowhere");
  SqliteProbe db(path);
  EXPECT_EQ(db.scalar("PRAGMA user_version"), "3");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'user_made'"), "1");
  // The listing must hold demo.db and nothing else, so a working file or journal left over from
  // the failed attempt would show up here.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"demo.db"});
}

// SQLite creates a file but not its parent folder, so opening fails before any seeding. The
// "create" prefix sets this apart from the "seed" errors above.
TEST_F(DemoFileTest, FileThatCannotBeCreatedReportsIt) {
  auto r = write_seeded_file(dir.path() / "missing" / "demo.db", seed_script());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Failed to create demo DB: unable to open database file");
}

}  // namespace
