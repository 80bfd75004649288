/*
 * Turns the stored setting texts into a Settings record, and that record into JSON.
 * settings_from_stored() starts from the defaults and replaces one only when its key is present
 * and, for numbers, JSON maps and the font, its text is acceptable. One bad row therefore costs
 * only its own field.
 */
#include "models/app_settings.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "models/engines.hpp"

namespace marovent {

namespace {

constexpr std::array<std::string_view, 7> kEditorFonts = {
    "Menlo", "Monaco", "Consolas", "Fira Code", "monospace", "Space Mono", "JetBrains Mono"};

const std::string* find(const StoredSettings& stored, const char* key) {
  auto it = stored.find(key);
  return it == stored.end() ? nullptr : &it->second;
}

std::optional<std::int64_t> json_i64(const Json& v) {
  // Unsigned is tested first because the library counts unsigned numbers as integers too, and
  // reading 9223372036854775808 as signed would wrap to a negative port. Fractions such as 5432.0
  // reach the end and are refused.
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return std::nullopt;
}

std::optional<DefaultPorts> parse_default_ports(const std::string& text) {
  Json v = Json::parse(text, nullptr, false);
  // With exceptions off, broken text gives a discarded value, which is not an object, so this one
  // test covers both bad syntax and a wrong shape.
  if (!v.is_object()) return std::nullopt;
  DefaultPorts ports;
  for (const auto& [engine, port] : v.items()) {
    // A null port keeps its key: an engine known to have no port differs from one left out.
    if (port.is_null()) {
      ports[engine] = std::nullopt;
      continue;
    }
    auto n = json_i64(port);
    // One unusable port refuses the whole map, so the caller keeps all the defaults instead of a
    // mixture.
    if (!n) return std::nullopt;
    ports[engine] = *n;
  }
  return ports;
}

std::optional<std::map<std::string, std::string>> parse_shortcuts(const std::string& text) {
  Json v = Json::parse(text, nullptr, false);
  if (!v.is_object()) return std::nullopt;
  std::map<std::string, std::string> shortcuts;
  for (const auto& [id, combo] : v.items()) {
    if (!combo.is_string()) return std::nullopt;
    shortcuts[id] = combo.get<std::string>();
  }
  return shortcuts;
}

// The integer rule with an optional clamp; the default is never clamped.
std::int64_t read_integer(const std::string* text, std::int64_t fallback,
                          std::optional<std::pair<std::int64_t, std::int64_t>> bounds = {}) {
  if (!text) return fallback;
  auto n = parse_stored_integer(*text);
  if (!n) return fallback;
  // With bounds 8 to 24 and fallback 13, "40" gives 24, "3" gives 8 and "4.5" gives 13.
  return bounds ? std::clamp(*n, bounds->first, bounds->second) : *n;
}

}  // namespace

DefaultPorts default_ports_default() {
  DefaultPorts ports;
  for (const auto& engine : engines())
    if (engine.own_port_setting) ports[std::string(engine.name)] = engine.default_port;
  return ports;
}

std::optional<std::int64_t> parse_stored_integer(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    // from_chars takes no plus sign, so the sign is cut off here and only a minus is put back.
    // What remains must be digits, which also refuses "-" alone and "+-5".
    text.remove_prefix(1);
  }
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  // Parsed with the sign so that the most negative value still fits.
  std::string signed_text = negative ? "-" + std::string(text) : std::string(text);
  std::int64_t value = 0;
  auto [end, ec] =
      std::from_chars(signed_text.data(), signed_text.data() + signed_text.size(), value);
  if (ec != std::errc() || end != signed_text.data() + signed_text.size()) return std::nullopt;
  return value;
}

Settings settings_from_stored(const StoredSettings& stored) {
  Settings s;
  // Any text but "true" is false, though a missing row means true.
  if (auto t = find(stored, "confirm_before_delete")) s.confirm_before_delete = *t == "true";
  if (auto t = find(stored, "default_folder_id")) {
    if (*t == "null")
      s.default_folder_id.reset();
    else
      s.default_folder_id = *t;
  }
  if (auto t = find(stored, "theme")) s.theme = *t;
  if (auto t = find(stored, "font_size")) s.font_size = *t;
  // A stored map replaces the defaults entirely; engines it leaves out are not filled in again.
  if (auto t = find(stored, "default_ports"))
    if (auto ports = parse_default_ports(*t)) s.default_ports = std::move(*ports);
  if (auto t = find(stored, "tag_order")) s.tag_order = *t;
  // The integer fallbacks in this function repeat the initialisers in Settings (0, 50, 13 and 4).
  // Change both together, or a missing row and a fresh Settings would differ.
  s.table_refresh_rate = read_integer(find(stored, "table_refresh_rate"), 0);
  s.table_page_size = read_integer(find(stored, "table_page_size"), 50);
  if (auto t = find(stored, "shortcuts"))
    if (auto shortcuts = parse_shortcuts(*t)) s.shortcuts = std::move(*shortcuts);
  if (auto t = find(stored, "accent_color")) s.accent_color = *t;
  s.editor_font_size = read_integer(find(stored, "editor_font_size"), 13, {{8, 24}});
  if (auto t = find(stored, "editor_font_family"))
    if (std::find(kEditorFonts.begin(), kEditorFonts.end(), *t) != kEditorFonts.end())
      s.editor_font_family = *t;
  if (auto t = find(stored, "editor_word_wrap")) s.editor_word_wrap = *t == "on" ? "on" : "off";
  if (auto t = find(stored, "editor_minimap")) s.editor_minimap = *t == "true";
  s.editor_tab_size = read_integer(find(stored, "editor_tab_size"), 4, {{2, 8}});
  return s;
}

Json to_json(const Settings& s) {
  Json ports = Json::object();
  // An engine without a port is written as null, which parse_default_ports() reads back as the
  // same entry.
  for (const auto& [engine, port] : s.default_ports)
    ports[engine] = port ? Json(*port) : Json(nullptr);
  Json shortcuts = Json::object();
  for (const auto& [id, combo] : s.shortcuts) shortcuts[id] = combo;
  Json j = Json::object();
  j["confirm_before_delete"] = s.confirm_before_delete;
  j["default_folder_id"] = s.default_folder_id ? Json(*s.default_folder_id) : Json(nullptr);
  j["theme"] = s.theme;
  j["font_size"] = s.font_size;
  j["default_ports"] = std::move(ports);
  j["tag_order"] = s.tag_order ? Json(*s.tag_order) : Json(nullptr);
  j["table_refresh_rate"] = s.table_refresh_rate;
  j["table_page_size"] = s.table_page_size;
  j["shortcuts"] = std::move(shortcuts);
  j["accent_color"] = s.accent_color;
  j["editor_font_size"] = s.editor_font_size;
  j["editor_font_family"] = s.editor_font_family;
  j["editor_word_wrap"] = s.editor_word_wrap;
  j["editor_minimap"] = s.editor_minimap;
  j["editor_tab_size"] = s.editor_tab_size;
  return j;
}

}  // namespace marovent
