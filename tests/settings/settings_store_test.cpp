/*
 * Exercises the settings store functions directly on a catalog database, below the command layer.
 * Writes go through update_setting for one key or apply_settings for several at once, and
 * get_settings reads them back as a typed record. The fixture's stored() looks at the raw rows
 * beside that, which separates what was written from how it is interpreted.
 */
#include <gtest/gtest.h>

#include "../support/catalog_fixture.hpp"
#include "store/settings_store.hpp"

namespace {

using namespace marovent;
using namespace marovent::catalog;

class SettingsStoreTest : public CatalogTest {
 protected:
  // Reads the table without the settings rules. The loop ends at the last row and also on a failed
  // step, and both columns must be readable as text because they are dereferenced unchecked.
  StoredSettings stored() {
    StoredSettings out;
    store.with_connection([&](db::SqliteConnection& db) -> Result<void> {
      auto stmt = db.prepare("SELECT key, value FROM settings");
      while (stmt && stmt->step().value_or(false))
        out[*stmt->column_text(0)] = *stmt->column_text(1);
      return {};
    });
    return out;
  }
};

TEST_F(SettingsStoreTest, WritesAreStoredUnvalidatedAndReadBackByTheRules) {
  ASSERT_TRUE(update_setting(store, "editor_font_size", "100"));
  // Unknown keys are stored like others; the reader simply does not use them.
  ASSERT_TRUE(update_setting(store, "no_such_field", "x"));
  ASSERT_TRUE(update_setting(store, "theme", "dark"));
  // The second write replaces the first, so the table has one row per key.
  ASSERT_TRUE(update_setting(store, "theme", "light"));
  auto s = get_settings(store);
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->editor_font_size, 24);
  EXPECT_EQ(s->theme, "light");
  EXPECT_EQ(
      stored(),
      (StoredSettings{{"editor_font_size", "100"}, {"no_such_field", "x"}, {"theme", "light"}}));
}

TEST_F(SettingsStoreTest, ApplyWritesEveryEntryAndLeavesOtherKeys) {
  ASSERT_TRUE(update_setting(store, "tag_order", "[\"t1\"]"));
  ASSERT_TRUE(apply_settings(store, {{"theme", "dark"}, {"editor_tab_size", "2"}}));
  EXPECT_EQ(stored(), (StoredSettings{
                          {"editor_tab_size", "2"}, {"tag_order", "[\"t1\"]"}, {"theme", "dark"}}));
}

TEST_F(SettingsStoreTest, ApplyThatFailsPartWayStoresNothing) {
  ASSERT_TRUE(update_setting(store, "accent_color", "#000000"));
  // Lets the entry with the highest key fail, so that writes have already happened when the error
  // comes.
  sql("CREATE TRIGGER refuse_theme BEFORE INSERT ON settings WHEN NEW.key = 'theme' "
      "BEGIN SELECT RAISE(ABORT, 'theme refused'); END");
  // Entries are written in key order, so accent_color is written before theme fails.
  auto r = apply_settings(store,
                          {{"accent_color", "#ffffff"}, {"font_size", "large"}, {"theme", "dark"}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "theme refused");
  // The old colour is back and font_size is absent, so both earlier writes were undone together.
  EXPECT_EQ(stored(), (StoredSettings{{"accent_color", "#000000"}}));
  // The store is usable afterwards: no transaction was left open.
  EXPECT_TRUE(update_setting(store, "font_size", "small"));
}

TEST_F(SettingsStoreTest, UnreadableRowsAreSkipped) {
  // The theme is a blob whose bytes are not valid UTF-8. It costs only its own field, which falls
  // back to "system", while the row beside it is still read.
  sql("INSERT INTO settings (key, value) VALUES ('theme', X'FF00'), ('font_size', 'large')");
  auto s = get_settings(store);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->theme, "system");
  EXPECT_EQ(s->font_size, "large");
}

TEST_F(SettingsStoreTest, PoisonedLockIsReported) {
  poison_store();
  const std::string poisoned = "poisoned lock: another task failed inside";
  // A poisoned store must answer reads, single writes and grouped writes with the same error and
  // not crash.
  EXPECT_EQ(get_settings(store).error(), poisoned);
  EXPECT_EQ(update_setting(store, "k", "v").error(), poisoned);
  EXPECT_EQ(apply_settings(store, {{"k", "v"}}).error(), poisoned);
}

}  // namespace
