import type { CellValue } from "../api/types";
import type { PendingChange } from "../stores/changesStore";

/** The card's badge: "DDL", "REBUILD", or the type with a capital first letter. */
export function changeBadge(change: PendingChange): string {
  if (change.type === "ddl") return "DDL";
  if (change.type === "rebuild_table") return "REBUILD";
  return change.type.charAt(0).toUpperCase() + change.type.slice(1);
}

export function changeTitle(change: PendingChange): string {
  if (change.schema && change.table) return `${change.schema}.${change.table}`;
  return change.table || "-";
}

export function changeSubtitle(change: PendingChange): string {
  const st = change.schema ? `${change.schema}.${change.table ?? ""}` : (change.table ?? "");
  switch (change.type) {
    case "bulk_insert":
      return change.description || `Import ${change.rows?.length ?? 0} rows into ${st}`;
    case "empty_table":
      return `Empty Table: ${st}`;
    case "drop_table":
      return `Drop Table: ${st}`;
    case "rebuild_table":
      return change.description || `Rebuild ${st}`;
    case "ddl":
      return change.description || "DDL";
    default:
      return change.table || "-";
  }
}

export function editValueText(value: CellValue | undefined): string {
  if (value === null || value === undefined) return "NULL";
  if (typeof value === "object") return JSON.stringify(value);
  return String(value);
}

export interface EditLine {
  column: string;
  oldValue: string;
  newValue: string;
}

/** Column, old and new value of an update; null for any other entry. */
export function editLine(change: PendingChange): EditLine | null {
  if (change.type !== "update" || !change.newData) return null;
  const column = Object.keys(change.newData)[0];
  if (column === undefined) return null;
  return {
    column,
    oldValue: editValueText(change.oldData?.[column]),
    newValue: editValueText(change.newData[column]),
  };
}
