import type { CellValue, ColumnInfo } from "../api/types";
import { cellText, listedCells } from "./cellText";

// A spreadsheet runs a field starting with one of these as a formula.
const FORMULA_START = /^[=+\-@\t\r]/;
const NEEDS_QUOTES = /[",\n\r]/;

export function csvField(text: string): string {
  const guarded = FORMULA_START.test(text) ? `'${text}` : text;
  return NEEDS_QUOTES.test(guarded) ? `"${guarded.replace(/"/g, '""')}"` : guarded;
}

/** The CSV file: a header line, one line per row, LF between lines, none at the end. */
export function csvFile(columns: readonly ColumnInfo[], rows: readonly (readonly CellValue[])[]): string {
  const lines = [columns.map((c) => csvField(c.name)).join(",")];
  for (const row of rows) lines.push(listedCells(row, columns).map((v) => csvField(cellText(v))).join(","));
  return lines.join("\n");
}

const quoted = (text: string) => `"${text.replace(/"/g, '""')}"`;

/** The clipboard's CSV: every field quoted, no formula guard. */
export function csvCopy(columns: readonly ColumnInfo[], rows: readonly (readonly CellValue[])[]): string {
  const lines = [columns.map((c) => quoted(c.name)).join(",")];
  for (const row of rows) lines.push(listedCells(row, columns).map((v) => quoted(cellText(v))).join(","));
  return lines.join("\n");
}
