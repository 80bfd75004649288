import type { CellValue } from "../api/types";
import type { PendingChange, RowData } from "../stores/changesStore";

// Display only: one form for every engine, never sent to a database.

const quoteName = (name: string) => `"${name.replace(/"/g, '""')}"`;
const quoteText = (text: string) => `'${text.replace(/'/g, "''")}'`;

function target(change: PendingChange): string {
  if (!change.table) return "-";
  return change.schema ? `${quoteName(change.schema)}.${quoteName(change.table)}` : quoteName(change.table);
}

export function previewValue(value: CellValue | undefined): string {
  if (value === null || value === undefined) return "NULL";
  if (typeof value === "boolean") return value ? "TRUE" : "FALSE";
  if (typeof value === "number") return String(value);
  if (typeof value === "string") return quoteText(value);
  return quoteText(JSON.stringify(value));
}

const conditions = (key: RowData | undefined) =>
  Object.entries(key ?? {})
    .map(([name, value]) => `${quoteName(name)} = ${previewValue(value)}`)
    .join(" AND ");

const valuesList = (values: readonly (CellValue | undefined)[]) => `(${values.map(previewValue).join(", ")})`;
const namesList = (names: readonly string[]) => `(${names.map(quoteName).join(", ")})`;

/** The statement an entry stands for, as the popover's SQL view shows it. */
export function sqlPreview(change: PendingChange): string {
  switch (change.type) {
    case "insert": {
      const data = change.newData ?? {};
      const names = Object.keys(data);
      if (names.length === 0) return `INSERT INTO ${target(change)} DEFAULT VALUES`;
      return `INSERT INTO ${target(change)} ${namesList(names)} VALUES ${valuesList(Object.values(data))}`;
    }
    case "update": {
      const assignments = Object.entries(change.newData ?? {})
        .map(([name, value]) => `${quoteName(name)} = ${previewValue(value)}`)
        .join(", ");
      return `UPDATE ${target(change)} SET ${assignments} WHERE ${conditions(change.primaryKey)}`;
    }
    case "delete":
      return `DELETE FROM ${target(change)} WHERE ${conditions(change.primaryKey)}`;
    case "bulk_insert": {
      const rows = (change.rows ?? []).map(valuesList).join(", ");
      return `INSERT INTO ${target(change)} ${namesList(change.columns ?? [])} VALUES ${rows}`;
    }
    case "empty_table":
      return `DELETE FROM ${target(change)}`;
    case "drop_table":
      return `DROP TABLE ${target(change)}`;
    case "ddl":
    case "rebuild_table":
      return change.sql ?? "";
  }
}
