import type { CellValue, QueryResult } from "../../api/types";

export interface FkOption {
  value: string;
  label: string;
  /** The first columns of the referenced row: name and text ("" for NULL). */
  cells: [string, string][];
  searchText: string;
}

export interface FkChoices {
  options: FkOption[];
  placeholder: string;
}

const DISPLAY_NAMES = [
  "name", "title", "label", "username", "email", "full_name", "display_name", "first_name", "last_name",
  "description",
];

const text = (value: CellValue | undefined) =>
  value === null || value === undefined ? "" : typeof value === "object" ? JSON.stringify(value) : String(value);

/** The options a foreign-key column offers from one page of the referenced table; null without its key column. */
export function buildFkOptions(
  result: Pick<QueryResult, "columns" | "rows">,
  table: string,
  keyColumn: string,
): FkChoices | null {
  const keyIndex = result.columns.findIndex((c) => c.name === keyColumn);
  if (keyIndex < 0) return null;
  const names = result.columns.map((c) => c.name);
  let displayIndex = -1;
  for (const name of DISPLAY_NAMES) {
    displayIndex = names.indexOf(name);
    if (displayIndex >= 0) break;
  }
  if (displayIndex < 0) {
    displayIndex = result.columns.findIndex((c, i) => i !== keyIndex && /text|char|name|uuid/i.test(c.data_type));
  }
  if (displayIndex < 0) displayIndex = keyIndex;
  const options = result.rows.map((row) => {
    const value = text(row[keyIndex]);
    const display = text(row[displayIndex]);
    const label = displayIndex !== keyIndex && display !== "" && display !== value ? `${value} — ${display}` : value;
    const cells = result.columns.slice(0, 5).map((c, i): [string, string] => [c.name, text(row[i])]);
    const searchText = [label, ...cells.map(([name, cell]) => `${name}:${cell}`)].join(" ");
    return { value, label, cells, searchText };
  });
  return { options, placeholder: `Search ${table}…` };
}

/** The options whose search text holds the typed text, ignoring case. */
export function matchingOptions(options: readonly FkOption[], query: string): FkOption[] {
  const wanted = query.toLowerCase();
  return options.filter((option) => option.searchText.toLowerCase().includes(wanted));
}
