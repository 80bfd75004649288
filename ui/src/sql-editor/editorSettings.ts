import type { Settings } from "../api/types";

/** The five settings the SQL editor follows, with their defaults filled in. */
export interface EditorSettings {
  fontFamily: string;
  fontSize: number;
  wordWrap: boolean;
  minimap: boolean;
  tabSize: number;
}

export const DEFAULT_EDITOR_SETTINGS: EditorSettings = {
  fontFamily: "Space Mono",
  fontSize: 13,
  wordWrap: false,
  minimap: false,
  tabSize: 4,
};

const positive = (value: unknown, fallback: number) =>
  typeof value === "number" && Number.isFinite(value) && value > 0 ? value : fallback;

/** Reads the editor's settings from the user's record; unset or unusable values take the defaults. */
export function editorSettingsOf(settings: Partial<Settings> | null | undefined): EditorSettings {
  const d = DEFAULT_EDITOR_SETTINGS;
  if (!settings) return d;
  const family = typeof settings.editor_font_family === "string" ? settings.editor_font_family.trim() : "";
  return {
    fontFamily: family || d.fontFamily,
    fontSize: positive(settings.editor_font_size, d.fontSize),
    wordWrap: settings.editor_word_wrap === "on",
    minimap: settings.editor_minimap === true,
    tabSize: Math.round(positive(settings.editor_tab_size, d.tabSize)),
  };
}

/** The CSS font-family list: the chosen face, then any monospace face. */
export function fontStack(family: string): string {
  const quoted = /^[\w-]+$/.test(family) ? family : `"${family.replace(/["\\]/g, "")}"`;
  return `${quoted}, monospace`;
}
