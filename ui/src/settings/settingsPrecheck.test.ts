import { describe, expect, test } from "vitest";
import { precheckSettingsFile } from "./settingsPrecheck";

const good = {
  confirm_before_delete: true,
  default_folder_id: null,
  theme: "dark",
  font_size: "medium",
  default_ports: { postgresql: 5432 },
  tag_order: null,
  table_refresh_rate: 0,
  table_page_size: 50,
  shortcuts: {},
  accent_color: "#2563EB",
  editor_font_size: 13,
  editor_font_family: "Space Mono",
  editor_word_wrap: "off",
  editor_minimap: false,
  editor_tab_size: 4,
};
const file = (changes: Record<string, unknown>) => ({
  schemaVersion: 1,
  settings: { ...good, ...changes },
});

describe("the settings file pre-check", () => {
  test.each<[string, unknown, string[]]>([
    ["an exported file", file({}), []],
    ["no schemaVersion (left to the backend)", { settings: good }, []],
    ["a fraction in a number", file({ editor_font_size: 13.5 }), []],
    ["unchecked fields", file({ confirm_before_delete: "yes", shortcuts: 3, default_ports: [] }), []],
    ["accent of 3 and 8 digits, any case", file({ accent_color: "#aBc" }), []],
    ["accent of 8 digits", file({ accent_color: "#2563ebFF" }), []],
    ["a top-level array", [1, good], ["settings"]],
    ["no settings member", { schemaVersion: 1 }, ["settings"]],
    ["settings that is no object", { settings: "dark" }, ["settings"]],
    ["JSON null", null, ["settings"]],
    ["theme purple", file({ theme: "purple" }), ["theme"]],
    ["theme and accent", file({ theme: "purple", accent_color: "blue" }), ["theme", "accent_color"]],
    ["theme in capitals", file({ theme: "Dark" }), ["theme"]],
    ["font size", file({ font_size: "huge" }), ["font_size"]],
    ["word wrap", file({ editor_word_wrap: true }), ["editor_word_wrap"]],
    ["accent of 6 digits without #", file({ accent_color: "2563EB" }), ["accent_color"]],
    ["accent of 5 digits", file({ accent_color: "#2563E" }), ["accent_color"]],
    ["accent with a non-hex digit", file({ accent_color: "#2563EG" }), ["accent_color"]],
    ["font size as text", file({ editor_font_size: "13" }), ["editor_font_size"]],
    ["tab size missing", file({ editor_tab_size: undefined }), ["editor_tab_size"]],
    ["font family in lower case", file({ editor_font_family: "fira code" }), ["editor_font_family"]],
    ["minimap as text", file({ editor_minimap: "true" }), ["editor_minimap"]],
    ["page size 0", file({ table_page_size: 0 }), ["table_page_size"]],
    ["refresh rate -1", file({ table_refresh_rate: -1 }), ["table_refresh_rate"]],
    ["refresh rate 0 passes, page size 1 passes", file({ table_refresh_rate: 0, table_page_size: 1 }), []],
    [
      "every rule in rule order",
      { settings: {} },
      [
        "theme",
        "font_size",
        "editor_word_wrap",
        "accent_color",
        "editor_font_size",
        "editor_tab_size",
        "editor_font_family",
        "editor_minimap",
        "table_page_size",
        "table_refresh_rate",
      ],
    ],
  ])("%s", (_, value, failing) => {
    expect(precheckSettingsFile(value)).toEqual(failing);
  });
});
