/*
 * Covers the text form of a settings export and the reader that turns such a text back into stored
 * entries, without a database. Stored texts become a settings record through settings_from_stored,
 * settings_file_text writes that record, and read_settings_file returns key and text pairs ready
 * to be stored again. The tests check this circle in both directions, then the looser shapes the
 * reader accepts, then the exact message and position for files it refuses.
 */
#include <gtest/gtest.h>

#include "models/settings_file.hpp"

namespace {

using namespace marovent;

// The comparison is by exact text, so member order and the lack of spaces matter. The error
// positions further down are also counted in this one-line string: a change to a default's length
// moves them.
constexpr const char* kDefaultsFile =
    R"({"schemaVersion":1,"settings":{"confirm_before_delete":true,"default_folder_id":null,)"
    R"("theme":"system","font_size":"medium","default_ports":{"mysql":3306,"postgresql":5432,)"
    R"("redis":6379,"sqlite":null},"tag_order":null,"table_refresh_rate":0,)"
    R"("table_page_size":50,"shortcuts":{},"accent_color":"#2563EB","editor_font_size":13,)"
    R"("editor_font_family":"Space Mono","editor_word_wrap":"off","editor_minimap":false,)"
    R"("editor_tab_size":4}})";

TEST(SettingsFile, ExportOfAnEmptyTableIsTheFileOfAllDefaults) {
  EXPECT_EQ(settings_file_text(settings_from_stored({})), kDefaultsFile);
}

// The stored "100" goes out as 24, the upper limit applied on reading, so an exported file holds
// the value in effect.
TEST(SettingsFile, ExportWritesTheRecordAsReadNotTheStoredTexts) {
  auto text = settings_file_text(settings_from_stored({{"editor_font_size", "100"}}));
  EXPECT_NE(text.find(R"("editor_font_size":24)"), std::string::npos);
}

TEST(SettingsFile, EveryFieldSurvivesExportAndImport) {
  // The values differ from the defaults, so a field lost on the way would show up as its default.
  // They also lie within the reading limits, such as 16 for the font size, and the JSON texts are
  // compact; otherwise the imported texts would not equal these.
  StoredSettings original{{"confirm_before_delete", "false"},
                          {"default_folder_id", "folder-1"},
                          {"theme", "dark"},
                          {"font_size", "large"},
                          {"default_ports", R"({"postgresql":5433,"sqlite":null})"},
                          {"tag_order", R"(["t2","t1"])"},
                          {"table_refresh_rate", "5000"},
                          {"table_page_size", "200"},
                          {"shortcuts", R"({"close_tab":"Ctrl+Shift+W"})"},
                          {"accent_color", "#10B981"},
                          {"editor_font_size", "16"},
                          {"editor_font_family", "Fira Code"},
                          {"editor_word_wrap", "on"},
                          {"editor_minimap", "true"},
                          {"editor_tab_size", "2"}};
  Settings before = settings_from_stored(original);
  auto imported = read_settings_file(settings_file_text(before));
  ASSERT_TRUE(imported) << imported.error();
  // Compares the raw texts, which is stricter than the comparison of records after it.
  EXPECT_EQ(*imported, original);
  EXPECT_EQ(settings_from_stored(*imported), before);
}

TEST(SettingsFile, NullOrAbsentFolderIsStoredAsNullTextAndNullTagOrderIsNotWritten) {
  auto imported = read_settings_file(kDefaultsFile);
  ASSERT_TRUE(imported);
  // The file has 15 settings, and the null tag_order is left out, which makes 14 entries.
  EXPECT_EQ(imported->size(), 14u);
  EXPECT_EQ(imported->count("tag_order"), 0u);
  EXPECT_EQ(imported->at("default_folder_id"), "null");
  // The stored text "null" reads back as no folder, so the null survives the trip through a text
  // column.
  EXPECT_EQ(settings_from_stored(*imported).default_folder_id, std::nullopt);
}

TEST(SettingsFile, ArrayFormsAndUnknownMembersAreAccepted) {
  // Settings given as an array are matched by position, in the order in which the export writes
  // the fields. The version here is 4294967295, the largest value an unsigned 32-bit integer
  // holds, and the member "extra" is ignored.
  const char* text =
      R"({"extra":[1,2],"schemaVersion":4294967295,"settings":[true,"f",)"
      R"("light","small",{"redis":null},"[]",1,2,{"a":"b"},"#fff",9,"Menlo","on",true,3]})";
  auto imported = read_settings_file(text);
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ(imported->at("default_ports"), R"({"redis":null})");
  EXPECT_EQ(imported->at("tag_order"), "[]");
  EXPECT_EQ(imported->at("editor_tab_size"), "3");
  // Here the outer level is the array, with the version first and the settings object second. The
  // object leaves out default_folder_id and tag_order, the two settings that may be null, and has
  // an unknown member "more".
  auto outer =
      read_settings_file(R"([0,{"confirm_before_delete":true,"theme":"x","font_size":"y",)"
                         R"("default_ports":{},"table_refresh_rate":0,"table_page_size":1,)"
                         R"("shortcuts":{},"accent_color":"c","editor_font_size":1,)"
                         R"("editor_font_family":"f","editor_word_wrap":"w",)"
                         R"("editor_minimap":false,"editor_tab_size":1,"more":0}])");
  ASSERT_TRUE(outer) << outer.error();
  EXPECT_EQ(outer->at("theme"), "x");
}

// Replaces the first occurrence of `from` in the defaults file.
std::string defaults_with(std::string_view from, std::string_view to) {
  std::string text = kDefaultsFile;
  // The text in `from` must occur in the file: if find returns npos, replace throws
  // std::out_of_range and the test ends there.
  text.replace(text.find(from), from.size(), to);
  return text;
}

struct BadFile {
  // Printed when a case fails, to tell which one it was.
  const char* label;
  std::string text;
  const char* error;
};

// Positions point at where the reader notices the problem. The defaults file is 425 characters
// long; without the 18 characters of the version member, the missing field is noticed at the final
// brace, column 407. Without the 29 characters of confirm_before_delete, it is noticed one brace
// earlier, at 396 - 1 = 395. A bad value is reported at its last character: the version -1 ends at
// column 19. A repeated member is reported at the end of its second key, before its value is read.
TEST(SettingsFile, BadFilesAreRefusedWithTheProblemAndItsPosition) {
  const BadFile cases[] = {
      {"no schemaVersion", defaults_with(R"("schemaVersion":1,)", ""),
       "invalid settings file: missing field `schemaVersion` at line 1 column 407"},
      {"fractional font size",
       defaults_with(R"("editor_font_size":13)", R"("editor_font_size":13.5)"),
       "invalid settings file: invalid type: floating point `13.5`, expected i64 at line 1 column "
       "323"},
      {"no confirm_before_delete", defaults_with(R"("confirm_before_delete":true,)", ""),
       "invalid settings file: missing field `confirm_before_delete` at line 1 column 395"},
      {"member twice", defaults_with(R"("theme":"system",)", R"("theme":"system","theme":"dark",)"),
       "invalid settings file: duplicate field `theme` at line 1 column 109"},
      {"negative version", defaults_with(R"("schemaVersion":1)", R"("schemaVersion":-1)"),
       "invalid settings file: invalid value: integer `-1`, expected u32 at line 1 column 19"},
      {"version too big", defaults_with(R"("schemaVersion":1)", R"("schemaVersion":4294967296)"),
       "invalid settings file: invalid value: integer `4294967296`, expected u32 at line 1 "
       "column 27"},
      {"port as text", defaults_with(R"("mysql":3306)", R"("mysql":"3306")"),
       "invalid settings file: invalid type: string \"3306\", expected i64 at line 1 column 154"},
      {"numeric shortcut", defaults_with(R"("shortcuts":{})", R"("shortcuts":{"a":1})"),
       "invalid settings file: invalid type: integer `1`, expected a string at line 1 column 278"},
      {"top-level array too short", "[1]",
       "invalid settings file: invalid length 1, expected struct SettingsFile with 2 elements at "
       "line 1 column 3"},
      {"not JSON", "{\n  \"schemaVersion\": 1,\n  oops",
       "invalid settings file: key must be a string at line 3 column 3"},
  };
  for (const auto& c : cases) {
    auto r = read_settings_file(c.text);
    // Fatal, because error() is read next and that needs a failed result.
    ASSERT_FALSE(r) << c.label;
    EXPECT_EQ(r.error(), c.error) << c.label;
  }
}

}  // namespace
