// Colours of the SQL editor per appearance. The dark set is the base of the
// `marovent-sql` theme (its fixed colour is the current line; its line numbers
// are as light as they must be to read at 4.5:1); the light set keeps the text
// legible on light surfaces.
export interface SqlPalette {
  text: string;
  caret: string;
  lineNumber: string;
  activeLineNumber: string;
  currentLine: string;
  selection: string;
  placeholder: string;
  keyword: string;
  string: string;
  number: string;
  comment: string;
  type: string;
  quoted: string;
  punctuation: string;
}

export const DARK_SQL_PALETTE: SqlPalette = {
  text: "#fafafa",
  caret: "#fafafa",
  lineNumber: "#8b8b93",
  activeLineNumber: "#a1a1a6",
  currentLine: "#ffffff08",
  selection: "#2f3d5c",
  placeholder: "#8b8b93",
  keyword: "#c49bfc",
  string: "#86efac",
  number: "#fdba74",
  comment: "#8b8b93",
  type: "#67e8f9",
  quoted: "#fcd34d",
  punctuation: "#d4d4d8",
};

export const LIGHT_SQL_PALETTE: SqlPalette = {
  text: "#18181b",
  caret: "#18181b",
  lineNumber: "#5b5b5e",
  activeLineNumber: "#3f3f46",
  currentLine: "#0000000a",
  selection: "#cfdcf7",
  placeholder: "#6b6b73",
  keyword: "#7e22ce",
  string: "#15803d",
  number: "#c2410c",
  comment: "#6b6b73",
  type: "#0e7490",
  quoted: "#a16207",
  punctuation: "#3f3f46",
};

/** The palette as the CSS custom properties the theme reads. */
export function paletteProperties(palette: SqlPalette): Record<string, string> {
  const properties: Record<string, string> = {};
  for (const [name, value] of Object.entries(palette)) {
    properties[`--sql-${name.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`)}`] = value;
  }
  return properties;
}
