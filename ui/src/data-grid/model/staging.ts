import type { CellValue, ColumnInfo } from "../../api/types";
import type { NewRowOverlay } from "../../pending-changes/overlay";
import { changesStore, type RowData } from "../../stores/changesStore";
import { unchanged } from "./cellEditor";
import { sameValue } from "./cellValue";

/**
 * The row a committed value lands in: a pending new row, or a loaded row with its locator, the
 * cell's loaded value (whole, where it arrived cut and was read whole) and the row as seen.
 */
export type EditedRow =
  | { kind: "new"; row: NewRowOverlay }
  | { kind: "loaded"; locator: RowData; loaded: CellValue | undefined; seen: RowData };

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
    // A refused row that is mended waits for the next commit again.
    queue.requeueChange(row.row.changeId);
    queue.updateChange(row.row.changeId, { newData: { ...data, [column.name]: value } });
    return true;
  }
  if (unchanged(value, row.loaded, column)) return false;
  // The row as seen, as a delete carries it: a row located by its position is updated only
  // while it still holds all of it, not just the edited cell's old value.
  const seen = { ...row.seen, [column.name]: row.loaded ?? null };
  queue.stageCellEdit(schema, table, row.locator, seen, { [column.name]: value });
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
