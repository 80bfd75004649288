// The interface's check of a settings file before the backend sees it. It
// names the fields that would read back as something other than the file
// says; the backend still checks the JSON types of what passes.

type Rule = [field: string, passes: (value: unknown) => boolean];

const oneOf =
  (...allowed: string[]) =>
  (value: unknown) =>
    typeof value === "string" && allowed.includes(value);
const isNumber = (value: unknown): value is number => typeof value === "number";

const RULES: readonly Rule[] = [
  ["theme", oneOf("dark", "light", "system")],
  ["font_size", oneOf("small", "medium", "large")],
  ["editor_word_wrap", oneOf("off", "on")],
  [
    "accent_color",
    (v) => typeof v === "string" && /^#([0-9a-f]{3}|[0-9a-f]{6}|[0-9a-f]{8})$/i.test(v),
  ],
  ["editor_font_size", isNumber],
  ["editor_tab_size", isNumber],
  [
    "editor_font_family",
    oneOf("Space Mono", "Fira Code", "Menlo", "Monaco", "Consolas", "JetBrains Mono", "monospace"),
  ],
  ["editor_minimap", (v) => typeof v === "boolean"],
  ["table_page_size", (v) => isNumber(v) && v > 0],
  ["table_refresh_rate", (v) => isNumber(v) && v >= 0],
];

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** The failing fields in rule order; empty when the file may be sent. */
export function precheckSettingsFile(file: unknown): string[] {
  // Without a settings object there are no fields to name.
  if (!isObject(file) || !isObject(file.settings)) return ["settings"];
  const settings = file.settings;
  return RULES.filter(([field, passes]) => !passes(settings[field])).map(([field]) => field);
}
