#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "util/json.hpp"

namespace marovent {

// Engine name to its default port; null means the engine has no port (SQLite).
using DefaultPorts = std::map<std::string, std::optional<std::int64_t>>;

DefaultPorts default_ports_default();

// The user's preferences, in the order the interface receives them. Every field has a value:
// reading never fails, it falls back to the default (or the nearest bound).
struct Settings {
  bool confirm_before_delete = true;
  std::optional<std::string> default_folder_id;
  std::string theme = "system";
  std::string font_size = "medium";
  DefaultPorts default_ports = default_ports_default();
  std::optional<std::string> tag_order;
  std::int64_t table_refresh_rate = 0;
  std::int64_t table_page_size = 50;
  std::map<std::string, std::string> shortcuts;
  std::string accent_color = "#2563EB";
  std::int64_t editor_font_size = 13;
  std::string editor_font_family = "Space Mono";
  std::string editor_word_wrap = "off";
  bool editor_minimap = false;
  std::int64_t editor_tab_size = 4;

  friend bool operator==(const Settings&, const Settings&) = default;
};

// Stored texts by key, one row of the settings table each.
using StoredSettings = std::map<std::string, std::string>;

// Builds the record from whatever the table holds; keys no field uses are ignored.
Settings settings_from_stored(const StoredSettings& stored);

// The fifteen fields in wire order.
Json to_json(const Settings& settings);

// The optional sign and ASCII digits of a stored integer, inside the signed 64-bit range;
// anything else (blanks, a fraction, an exponent, overflow) is unreadable.
std::optional<std::int64_t> parse_stored_integer(std::string_view text);

}  // namespace marovent
