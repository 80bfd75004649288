/*
 * Pins how stored setting texts turn into typed fields. Each parameterized case stores one key,
 * runs it through settings_from_stored and to_json, and compares that single field with the
 * expected JSON value. Two further tests cover an empty table and keys that match no field. A text
 * that cannot be used never makes the read fail: the field falls back to its default or to the
 * nearest limit.
 */
#include <gtest/gtest.h>

#include "models/app_settings.hpp"

namespace {

using marovent::Json;
using marovent::settings_from_stored;
using marovent::StoredSettings;
using marovent::to_json;

// What default_ports reads as when its stored text is unusable. The fallback replaces the whole
// map and does not mend single entries.
const Json kDefaultPorts =
    Json::parse(R"({"mysql":3306,"postgresql":5432,"redis":6379,"sqlite":null})");

TEST(SettingsRead, EmptyTableGivesEveryDefaultInWireOrder) {
  Json j = to_json(settings_from_stored({}));
  // Both sides are compared as dumped text. Parsing the expected literal first and dumping it
  // again removes its spacing and line breaks.
  EXPECT_EQ(j.dump(), Json::parse(R"({
    "confirm_before_delete": true, "default_folder_id": null, "theme": "system",
    "font_size": "medium", "default_ports": {"mysql":3306,"postgresql":5432,"redis":6379,"sqlite":null},
    "tag_order": null, "table_refresh_rate": 0, "table_page_size": 50, "shortcuts": {},
    "accent_color": "#2563EB", "editor_font_size": 13, "editor_font_family": "Space Mono",
    "editor_word_wrap": "off", "editor_minimap": false, "editor_tab_size": 4})")
                          .dump());
}

struct ReadCase {
  // Serves both as the key in the store and as the member name in the JSON record, which must be
  // the same.
  const char* key;
  std::string stored;
  Json expected;
};

// Carries no state of its own; it exists so that each ReadCase runs and fails as a separate test.
class SettingsReadRule : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SettingsReadRule, StoredTextReadsAsItsField) {
  const auto& c = GetParam();
  // The store holds this one entry, so the other fields take their defaults and cannot affect the
  // result.
  Json j = to_json(settings_from_stored(StoredSettings{{c.key, c.stored}}));
  // The brackets in the message make an empty text or a stray space visible.
  EXPECT_EQ(j.at(c.key), c.expected) << c.key << " stored as [" << c.stored << "]";
}

// Numbers must be whole decimal texts in the signed 64-bit range: "+14" reads as 14, but " 14",
// "14.0" and "1e1" give the default 13. A number that parses is then limited where the field has
// limits: font size to 8 through 24, so "100" gives 24, and tab size to 2 through 8. Page size has
// none, so -10 stays. Booleans are true for the exact text "true". One bad value discards a whole
// map of ports or shortcuts. Editor fonts must match a known name exactly, while theme and accent
// colour pass through unchecked.
INSTANTIATE_TEST_SUITE_P(
    EveryKey, SettingsReadRule,
    ::testing::Values(
        ReadCase{"confirm_before_delete", "true", true},
        ReadCase{"confirm_before_delete", "false", false},
        ReadCase{"confirm_before_delete", "TRUE", false},
        ReadCase{"confirm_before_delete", "1", false}, ReadCase{"default_folder_id", "f-1", "f-1"},
        ReadCase{"default_folder_id", "null", nullptr}, ReadCase{"default_folder_id", "", ""},
        ReadCase{"default_folder_id", "NULL", "NULL"}, ReadCase{"theme", "purple", "purple"},
        ReadCase{"font_size", "huge", "huge"},
        ReadCase{"default_ports", R"({"postgresql":5433})", Json::parse(R"({"postgresql":5433})")},
        ReadCase{"default_ports", R"({"sqlite":null,"mysql":-1})",
                 Json::parse(R"({"mysql":-1,"sqlite":null})")},
        ReadCase{"default_ports", "{}", Json::object()},
        ReadCase{"default_ports", R"({"mysql":3306.5})", kDefaultPorts},
        ReadCase{"default_ports", R"({"mysql":1e3})", kDefaultPorts},
        ReadCase{"default_ports", R"({"mysql":"3306"})", kDefaultPorts},
        ReadCase{"default_ports", R"({"mysql":18446744073709551615})", kDefaultPorts},
        ReadCase{"default_ports", "[5432]", kDefaultPorts},
        ReadCase{"default_ports", "not json", kDefaultPorts},
        ReadCase{"default_ports", "", kDefaultPorts},
        ReadCase{"tag_order", R"(["b","a"])", R"(["b","a"])"},
        ReadCase{"tag_order", "not parsed", "not parsed"}, ReadCase{"table_refresh_rate", "-1", -1},
        ReadCase{"table_refresh_rate", "5000", 5000}, ReadCase{"table_page_size", "0", 0},
        ReadCase{"table_page_size", "-10", -10}, ReadCase{"table_page_size", "", 50},
        ReadCase{"table_page_size", "9223372036854775807", INT64_MAX},
        ReadCase{"table_page_size", "-9223372036854775808", INT64_MIN},
        ReadCase{"table_page_size", "9223372036854775808", 50},
        ReadCase{"table_page_size", "+", 50}, ReadCase{"table_page_size", "+-5", 50},
        ReadCase{"shortcuts", R"({"close_tab":"Ctrl+W"})",
                 Json::parse(R"({"close_tab":"Ctrl+W"})")},
        ReadCase{"shortcuts", R"({"close_tab":"Ctrl+W","new_tab":5})", Json::object()},
        ReadCase{"shortcuts", R"({"close_tab":null})", Json::object()},
        ReadCase{"shortcuts", R"(["Ctrl+W"])", Json::object()},
        ReadCase{"shortcuts", "{", Json::object()},
        ReadCase{"accent_color", "rebeccapurple", "rebeccapurple"},
        ReadCase{"editor_font_size", "30", 24}, ReadCase{"editor_font_size", "7", 8},
        ReadCase{"editor_font_size", "-5", 8}, ReadCase{"editor_font_size", "+14", 14},
        ReadCase{"editor_font_size", "100", 24}, ReadCase{"editor_font_size", "14.0", 13},
        ReadCase{"editor_font_size", " 14", 13}, ReadCase{"editor_font_size", "14 ", 13},
        ReadCase{"editor_font_size", "1e1", 13}, ReadCase{"editor_font_size", "abc", 13},
        ReadCase{"editor_font_family", "Menlo", "Menlo"},
        ReadCase{"editor_font_family", "Monaco", "Monaco"},
        ReadCase{"editor_font_family", "Consolas", "Consolas"},
        ReadCase{"editor_font_family", "Fira Code", "Fira Code"},
        ReadCase{"editor_font_family", "monospace", "monospace"},
        ReadCase{"editor_font_family", "JetBrains Mono", "JetBrains Mono"},
        ReadCase{"editor_font_family", "fira code", "Space Mono"},
        ReadCase{"editor_font_family", "Fira Code ", "Space Mono"},
        ReadCase{"editor_font_family", "Comic Sans", "Space Mono"},
        ReadCase{"editor_word_wrap", "on", "on"}, ReadCase{"editor_word_wrap", "ON", "off"},
        ReadCase{"editor_word_wrap", "wrap", "off"}, ReadCase{"editor_minimap", "true", true},
        ReadCase{"editor_minimap", "True", false}, ReadCase{"editor_tab_size", "1", 2},
        ReadCase{"editor_tab_size", "12", 8}, ReadCase{"editor_tab_size", "3", 3},
        ReadCase{"editor_tab_size", "", 4}, ReadCase{"editor_tab_size", "four", 4}));

TEST(SettingsRead, KeysNoFieldUsesChangeNothing) {
  // Keys are matched with their letter case, so "Theme" does not set the theme.
  EXPECT_EQ(settings_from_stored({{"unknown_key", "x"}, {"Theme", "dark"}}),
            settings_from_stored({}));
}

}  // namespace
