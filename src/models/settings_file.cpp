/*
 * Writes the settings record as a JSON file and reads such a file back into the texts to store,
 * one per key. Writing wraps the `to_json` record in an object beside a version number. Reading
 * takes two steps: the text is parsed into typed structs through their `fields()` lists, then each
 * value is turned into its stored text. A value of the wrong JSON type therefore fails before any
 * stored text is built.
 */
#include "models/settings_file.hpp"

#include <cstdint>

#include <fmt/format.h>

#include "util/record_reader.hpp"

namespace marovent {

namespace {

// The `settings` member as the file carries it: JSON types, not stored texts.
struct SettingsFileValues {
  bool confirm_before_delete = false;
  std::optional<std::string> default_folder_id;
  std::string theme;
  std::string font_size;
  // An engine may be listed without a port; the empty optional keeps that apart from an engine
  // that is not listed.
  std::map<std::string, std::optional<std::int64_t>> default_ports;
  std::optional<std::string> tag_order;
  std::int64_t table_refresh_rate = 0;
  std::int64_t table_page_size = 0;
  std::map<std::string, std::string> shortcuts;
  std::string accent_color;
  std::int64_t editor_font_size = 0;
  std::string editor_font_family;
  std::string editor_word_wrap;
  bool editor_minimap = false;
  std::int64_t editor_tab_size = 0;

  static auto fields() {
    using S = SettingsFileValues;
    return record(
        "Settings", field("confirm_before_delete", &S::confirm_before_delete),
        field("default_folder_id", &S::default_folder_id), field("theme", &S::theme),
        field("font_size", &S::font_size), field("default_ports", &S::default_ports),
        field("tag_order", &S::tag_order), field("table_refresh_rate", &S::table_refresh_rate),
        field("table_page_size", &S::table_page_size), field("shortcuts", &S::shortcuts),
        field("accent_color", &S::accent_color), field("editor_font_size", &S::editor_font_size),
        field("editor_font_family", &S::editor_font_family),
        field("editor_word_wrap", &S::editor_word_wrap),
        field("editor_minimap", &S::editor_minimap), field("editor_tab_size", &S::editor_tab_size));
  }
};

struct SettingsFile {
  std::uint32_t schemaVersion = 0;
  SettingsFileValues settings;

  static auto fields() {
    return record("SettingsFile", field("schemaVersion", &SettingsFile::schemaVersion),
                  field("settings", &SettingsFile::settings));
  }
};

// No indentation, non-ASCII characters left as they are, and invalid UTF-8 replaced by U+FFFD,
// where the default handler would throw.
std::string compact(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

const char* bool_text(bool value) {
  return value ? "true" : "false";
}

}  // namespace

std::string settings_file_text(const Settings& settings) {
  Json file = Json::object();
  file["schemaVersion"] = 1;
  file["settings"] = to_json(settings);
  // Stored texts are not checked for UTF-8 on the way in; a stray byte must not stop an export.
  return compact(file);
}

Result<StoredSettings> read_settings_file(std::string_view text) {
  auto file = read_json_text<SettingsFile>(text);
  if (!file) return fail(fmt::format("invalid settings file: {}", file.error()));
  const auto& s = file->settings;
  Json ports = Json::object();
  // An engine without a port keeps its key and gets null: 5432 for "a" and nothing for "b" give
  // {"a":5432,"b":null}.
  for (const auto& [engine, port] : s.default_ports) ports[engine] = port ? Json(*port) : Json();
  Json shortcuts = Json::object();
  for (const auto& [id, combo] : s.shortcuts) shortcuts[id] = combo;
  // Everything becomes text here: the number 25 is stored as "25", a flag as "true" or "false",
  // and a missing folder as "null".
  StoredSettings stored{
      {"confirm_before_delete", bool_text(s.confirm_before_delete)},
      {"default_folder_id", s.default_folder_id.value_or("null")},
      {"theme", s.theme},
      {"font_size", s.font_size},
      {"default_ports", compact(ports)},
      {"table_refresh_rate", std::to_string(s.table_refresh_rate)},
      {"table_page_size", std::to_string(s.table_page_size)},
      {"shortcuts", compact(shortcuts)},
      {"accent_color", s.accent_color},
      {"editor_font_size", std::to_string(s.editor_font_size)},
      {"editor_font_family", s.editor_font_family},
      {"editor_word_wrap", s.editor_word_wrap},
      {"editor_minimap", bool_text(s.editor_minimap)},
      {"editor_tab_size", std::to_string(s.editor_tab_size)},
  };
  // Added only when present: an empty entry would itself be a text to store, not a sign to leave
  // the order alone.
  if (s.tag_order) stored["tag_order"] = *s.tag_order;
  return stored;
}

}  // namespace marovent
