/*
 * Drives the settings commands from end to end: a call goes in through the app, and the outcome is
 * checked both in what get_settings answers and in the rows of the settings table. The two can
 * differ, because the table keeps the text as it was sent while reading applies defaults and
 * limits. The import tests build on export_settings, editing its JSON text and feeding it back.
 */
#include <gtest/gtest.h>

#include "../support/app_fixture.hpp"
#include "../support/sqlite_probe.hpp"

namespace {

using marovent::Json;

class SettingsCommandsTest : public AppTest {
 protected:
  // Each call makes a new probe on the app's own database file, so a check reads what was really
  // stored and not what the app holds in memory.
  SqliteProbe catalog() { return SqliteProbe(dir.path() / "data" / "marovent.db"); }
  Json settings() {
    auto r = call("get_settings");
    EXPECT_TRUE(r) << r.error();
    return r ? *r : Json();
  }
  // A failed assertion returns from this helper only; the calling test carries on.
  void set(const std::string& key, const std::string& value) {
    auto r = call("update_setting", {{"key", key}, {"value", value}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, nullptr);
  }
};

TEST_F(SettingsCommandsTest, UpdateThenGetReadsBackThroughTheRules) {
  EXPECT_EQ(settings()["editor_tab_size"], 4);
  set("editor_tab_size", "12");
  set("theme", "dark");
  // Reading limits the tab size to 8, while the table still holds the "12" that was sent.
  EXPECT_EQ(settings()["editor_tab_size"], 8);
  EXPECT_EQ(settings()["theme"], "dark");
  EXPECT_EQ(catalog().scalar("SELECT value FROM settings WHERE key = 'editor_tab_size'"), "12");
}

TEST_F(SettingsCommandsTest, ArgumentsAreRequiredStrings) {
  auto missing = call("update_setting", {{"key", "theme"}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            "invalid args `value` for command `update_setting`: command update_setting missing "
            "required key value");
  auto number = call("update_setting", {{"key", "theme"}, {"value", 5}});
  ASSERT_FALSE(number);
  EXPECT_EQ(number.error(),
            "invalid args `value` for command `update_setting`: invalid type: integer `5`, "
            "expected a string");
  // Neither refused call left a row behind.
  EXPECT_EQ(catalog().scalar("SELECT COUNT(*) FROM settings"), "0");
}

TEST_F(SettingsCommandsTest, ExportedFileRestoresEverySettingAndKeepsTagOrderWhenNull) {
  set("theme", "light");
  set("editor_font_family", "JetBrains Mono");
  set("default_ports", R"({"postgresql":6543})");
  set("shortcuts", R"({"close_tab":"Alt+W"})");
  set("default_folder_id", "f1");
  auto exported = call("export_settings");
  ASSERT_TRUE(exported && exported->is_string());
  // Taken while tag_order is still unset, so both this record and the exported file carry null for
  // it.
  Json before = settings();

  auto defaults = Json::parse(exported->get<std::string>());
  defaults["settings"]["theme"] = "system";
  defaults["settings"]["default_folder_id"] = nullptr;
  ASSERT_TRUE(call("import_settings", {{"json", defaults.dump()}}));
  EXPECT_EQ(settings()["theme"], "system");
  EXPECT_EQ(settings()["default_folder_id"], nullptr);
  // A null folder is written as the text "null", which replaces the earlier "f1"; skipping it
  // would leave the old folder in place.
  EXPECT_EQ(catalog().scalar("SELECT value FROM settings WHERE key = 'default_folder_id'"), "null");

  set("tag_order", R"(["t1","t2"])");
  ASSERT_TRUE(call("import_settings", {{"json", exported->get<std::string>()}}));
  Json after = settings();
  // The file's null tag_order is not written, so the value set after the export survives the
  // import.
  EXPECT_EQ(after["tag_order"], R"(["t1","t2"])");
  // With that one known difference levelled, the records must match in every other field.
  after["tag_order"] = nullptr;
  EXPECT_EQ(after, before);
}

TEST_F(SettingsCommandsTest, ImportThatFailsChangesNothing) {
  set("theme", "dark");
  auto file = Json::parse(call("export_settings")->get<std::string>());
  file["settings"]["theme"] = "light";
  file["settings"]["font_size"] = "large";
  // The trigger makes the database itself refuse one entry in the middle of the import, after the
  // file has passed its checks.
  catalog().exec(
      "CREATE TRIGGER refuse_font BEFORE INSERT ON settings WHEN NEW.key = 'font_size' "
      "BEGIN SELECT RAISE(ABORT, 'font refused'); END");
  auto r = call("import_settings", {{"json", file.dump()}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "font refused");
  // The export holds a value for many more keys, so a single row with the old theme shows that the
  // entries written before the failure were rolled back too.
  EXPECT_EQ(catalog().rows("SELECT key, value FROM settings"),
            (std::vector<std::vector<std::string>>{{"theme", "dark"}}));
}

TEST_F(SettingsCommandsTest, UnreadableFileIsRefusedWithItsPositionBeforeTheStore) {
  auto r = call("import_settings", {{"json", "{\n  \"settings\": {}\n}"}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            "invalid settings file: missing field `confirm_before_delete` at line 2 column 16");
  EXPECT_EQ(catalog().scalar("SELECT COUNT(*) FROM settings"), "0");
}

}  // namespace
