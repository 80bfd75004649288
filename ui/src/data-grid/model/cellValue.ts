import type { CellValue, ColumnInfo } from "../../api/types";
import { formatJsonText } from "./jsonText";

/** A cell as text: strings and numbers as they are, objects and arrays as JSON. */
export function valueText(value: CellValue | undefined): string {
  if (value === null || value === undefined) return "";
  if (typeof value === "object") return JSON.stringify(value);
  return String(value);
}

/**
 * A document column, whichever way its reply spells the type: a table page by the catalog's name
 * ("jsonb"), query results by the type's built-in name (PostgreSQL "Jsonb", MySQL "JSON").
 */
export const isJsonColumn = (column: ColumnInfo) => /^jsonb?$/i.test(column.data_type);

/** An object or array, parsed first when it arrives as the text of one; otherwise undefined. */
export function jsonDocument(value: CellValue | undefined): object | undefined {
  if (value !== null && typeof value === "object") return value;
  if (typeof value !== "string") return undefined;
  const text = value.trim();
  if (!text.startsWith("{") && !text.startsWith("[")) return undefined;
  try {
    const parsed: unknown = JSON.parse(text);
    return parsed !== null && typeof parsed === "object" ? parsed : undefined;
  } catch {
    return undefined;
  }
}

/** "[ 3 items ]" or "{ 2 keys }"; empty for anything else. */
export function jsonSummary(value: CellValue | undefined): string {
  const doc = jsonDocument(value);
  if (doc === undefined) return "";
  if (Array.isArray(doc)) return `[ ${doc.length} ${doc.length === 1 ? "item" : "items"} ]`;
  const keys = Object.keys(doc).length;
  return `{ ${keys} ${keys === 1 ? "key" : "keys"} }`;
}

/** Same type and value; null and absent count as equal. */
export function sameValue(a: CellValue | undefined, b: CellValue | undefined): boolean {
  return JSON.stringify(a ?? null) === JSON.stringify(b ?? null);
}

/**
 * Formatted: objects and arrays indented by two, a document's text with its own keys and
 * digits; Raw: text as it is, anything else compact.
 */
export function jsonViewText(value: CellValue, mode: "formatted" | "raw"): string {
  if (mode === "formatted") {
    const formatted = typeof value === "string" ? formatJsonText(value) : null;
    if (formatted !== null) return formatted;
    const doc = jsonDocument(value);
    if (doc !== undefined) return JSON.stringify(doc, null, 2);
  }
  return typeof value === "string" ? value : JSON.stringify(value);
}

/** A row's value as the detail panel shows it: NULL, indented JSON (a document's own text), or text. */
export function detailText(value: CellValue | undefined, column?: ColumnInfo): string {
  if (value === null || value === undefined) return "NULL";
  if (typeof value === "object") return JSON.stringify(value, null, 2);
  if (typeof value === "string" && column && isJsonColumn(column)) return formatJsonText(value) ?? value;
  return String(value);
}
