import type { CellValue, ColumnInfo } from "../api/types";
import type { RowData } from "../stores/changesStore";

/**
 * What locates a loaded row for an update or delete: every primary-key column;
 * without a key the hidden trailing cell (PostgreSQL ctid, SQLite rowid), and on
 * PostgreSQL the table after it where the page has one (a partitioned or
 * inherited table, whose tables repeat each other's positions); otherwise {}
 * (MySQL/MariaDB rows without a key cannot be located).
 */
export function rowLocator(columns: readonly ColumnInfo[], row: readonly CellValue[], dbType: string): RowData {
  const locator: RowData = {};
  columns.forEach((column, index) => {
    if (column.is_pk) locator[column.name] = row[index] ?? null;
  });
  if (Object.keys(locator).length > 0) return locator;
  const hidden = row[columns.length];
  if (hidden === undefined) return locator;
  if (dbType === "sqlite") return { rowid: hidden };
  if (dbType === "postgresql") {
    const table = row[columns.length + 1];
    return table === undefined ? { ctid: hidden } : { ctid: hidden, tableoid: table };
  }
  return locator;
}

/** Whether every member of key equals, as text, the row locator's member of that name. */
export function locatorMatches(key: RowData, locator: RowData): boolean {
  const names = Object.keys(key);
  if (names.length === 0) return false;
  return names.every((name) => name in locator && cellText(key[name]) === cellText(locator[name]));
}

const cellText = (value: CellValue | undefined) =>
  value === null || value === undefined ? "null" : typeof value === "object" ? JSON.stringify(value) : String(value);
