import type { CellValue, ColumnInfo } from "../api/types";
import { isJsonColumn } from "../data-grid/model/cellValue";
import { formatJsonText } from "../data-grid/model/jsonText";

/** A cell as text: strings, numbers and booleans as they read, objects and arrays as JSON. */
export function cellText(value: CellValue | undefined): string {
  if (value === null || value === undefined) return "";
  if (typeof value === "object") return JSON.stringify(value);
  return String(value);
}

/** The cells of the listed columns only: the hidden row locator at the end is never written. */
export const listedCells = (row: readonly CellValue[], columns: readonly ColumnInfo[]) =>
  columns.map((_, index) => row[index] ?? null);

const indentAfterFirstLine = (text: string, indent: string) => text.replace(/\n/g, `\n${indent}`);

// A document column's value is the document, from its own text so that its numbers keep their
// digits; every other value as JSON writes it.
const memberJson = (column: ColumnInfo, value: CellValue | undefined) =>
  (typeof value === "string" && isJsonColumn(column) ? formatJsonText(value) : null) ??
  JSON.stringify(value ?? null, null, 2);

/**
 * Rows as a JSON array of objects with 2-space indentation, members in column
 * order whatever their names (a plain object would move "1" ahead and make
 * "__proto__" its prototype).
 */
export function rowsAsJson(columns: readonly ColumnInfo[], rows: readonly (readonly CellValue[])[]): string {
  if (rows.length === 0) return "[]";
  const objects = rows.map((row) => {
    if (columns.length === 0) return "  {}";
    const members = columns.map((column, index) => {
      const value = memberJson(column, row[index]);
      return `    ${JSON.stringify(column.name)}: ${indentAfterFirstLine(value, "    ")}`;
    });
    return `  {\n${members.join(",\n")}\n  }`;
  });
  return `[\n${objects.join(",\n")}\n]`;
}
