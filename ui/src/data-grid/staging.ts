import type { CellValue, ColumnInfo } from "../api/types";
import type { NewRowOverlay } from "../pending-changes/overlay";
import { changesStore, type RowData } from "../stores/changesStore";
import { unchanged } from "./cellEditor";
import { sameValue } from "./cellValue";

/** The row a committed value lands in: a pending new row, or a loaded row and its locator. */
export type EditedRow =
  | { kind: "new"; row: NewRowOverlay }
  | { kind: "loaded"; locator: RowData; loaded: CellValue | undefined };

/**
 * Hands a committed cell value to the queue; false when nothing was staged
 * (NULL in a column that refuses it, or the value it already has).
 */
export function stageValue(schema: string, table: string, row: EditedRow, column: ColumnInfo, value: CellValue): boolean {
  if (value === null && !column.is_nullable) return false;
  const queue = changesStore.getState();
  if (row.kind === "new") {
    const data = row.row.data;
    // An unset cell takes the column's default, so an explicit NULL is a change.
    if (column.name in data && sameValue(data[column.name], value)) return false;
    queue.updateChange(row.row.changeId, { newData: { ...data, [column.name]: value } });
    return true;
  }
  if (unchanged(value, row.loaded, column)) return false;
  queue.stageCellEdit(schema, table, row.locator, { [column.name]: row.loaded ?? null }, { [column.name]: value });
  return true;
}

/** Editing is for PostgreSQL and SQLite tables, in columns that are neither key nor generated. */
export function cellEditable(column: ColumnInfo, dbType: string, readOnly: boolean): boolean {
  return (
    !readOnly &&
    (dbType === "postgresql" || dbType === "sqlite") &&
    column.editable &&
    !column.is_pk &&
    !column.is_generated
  );
}
