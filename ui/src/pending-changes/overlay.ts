import type { CellValue, ColumnInfo } from "../api/types";
import type { ChangeTarget, PendingChange, RowData } from "../stores/changesStore";
import { sameTarget } from "../stores/changesStore";
import { locatorMatches, rowLocator } from "./locator";

/** The table tab an overlay is drawn for. */
export interface OverlayTab {
  schema: string;
  table: string;
  target: ChangeTarget;
  dbType: string;
}

/** A pending new row drawn above the loaded rows. */
export interface NewRowOverlay {
  changeId: string;
  /** One cell per column; undefined where the insert sets nothing (the default applies). */
  cells: (CellValue | undefined)[];
  data: RowData;
}

export interface GridOverlay {
  newRows: NewRowOverlay[];
  /** "{row position}:{column name}" → staged value; row positions count the new rows first. */
  stagedValues: Map<string, CellValue>;
  /** Keys of cells whose staged value is still pending. */
  pendingCells: Set<string>;
  /** Row positions of loaded rows that a pending delete will remove. */
  deletedRows: Set<number>;
}

export const cellKey = (position: number, column: string) => `${position}:${column}`;

const onTab = (change: PendingChange, tab: OverlayTab) =>
  sameTarget(change, tab.target) && change.schema === tab.schema && change.table === tab.table;

/** The pending inserts of the tab's table, in queue order. */
export function pendingNewRows(
  changes: readonly PendingChange[],
  tab: OverlayTab,
  columns: readonly ColumnInfo[],
): NewRowOverlay[] {
  return changes
    .filter((c) => c.type === "insert" && c.status === "pending" && onTab(c, tab))
    .map((c) => {
      const data = c.newData ?? {};
      return {
        changeId: c.id,
        data,
        cells: columns.map((column) => (column.name in data ? data[column.name] : undefined)),
      };
    });
}

/**
 * What the grid of one table tab draws over its loaded rows: pending new rows
 * first, then staged update values (pending or committed; later entries win),
 * with the pending ones marked, and the rows that pending deletes will
 * remove. Only changes made on the tab's connection and database count.
 */
export function gridOverlay(
  changes: readonly PendingChange[],
  tab: OverlayTab,
  columns: readonly ColumnInfo[],
  rows: readonly (readonly CellValue[])[],
): GridOverlay {
  const newRows = pendingNewRows(changes, tab, columns);
  const stagedValues = new Map<string, CellValue>();
  const pendingCells = new Set<string>();
  const deletedRows = new Set<number>();
  const updates = changes.filter(
    (c) =>
      c.type === "update" &&
      (c.status === "pending" || c.status === "committed") &&
      onTab(c, tab) &&
      c.primaryKey &&
      c.newData,
  );
  const deletes = changes.filter((c) => c.type === "delete" && c.status === "pending" && onTab(c, tab) && c.primaryKey);
  if (updates.length === 0 && deletes.length === 0) return { newRows, stagedValues, pendingCells, deletedRows };
  const locators = rows.map((row) => rowLocator(columns, row, tab.dbType));
  for (const change of deletes) {
    locators.forEach((locator, index) => {
      if (locatorMatches(change.primaryKey!, locator)) deletedRows.add(newRows.length + index);
    });
  }
  for (const change of updates) {
    const column = Object.keys(change.newData!)[0];
    if (column === undefined) continue;
    const value = change.newData![column] ?? null;
    locators.forEach((locator, index) => {
      if (!locatorMatches(change.primaryKey!, locator)) return;
      const key = cellKey(newRows.length + index, column);
      stagedValues.set(key, value);
      if (change.status === "pending") pendingCells.add(key);
    });
  }
  return { newRows, stagedValues, pendingCells, deletedRows };
}
