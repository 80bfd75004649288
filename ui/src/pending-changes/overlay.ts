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
  /** Why the server refused the insert, when it did: the row stays for the user to mend. */
  error?: string;
}

export interface GridOverlay {
  newRows: NewRowOverlay[];
  /** "{row position}:{column name}" → staged value; row positions count the new rows first. */
  stagedValues: Map<string, CellValue>;
  /** Keys of cells whose staged value is still pending. */
  pendingCells: Set<string>;
  /** Row positions of loaded rows that a pending delete will remove. */
  deletedRows: Set<number>;
  /** Keys of cells whose staged value the server refused, with its reason. */
  refusedCells: Map<string, string>;
  /** Row positions of rows whose insert or delete the server refused, with its reason. */
  refusedRows: Map<number, string>;
}

/** A grid without staged changes. */
export const emptyOverlay = (): GridOverlay => ({
  newRows: [],
  stagedValues: new Map(),
  pendingCells: new Set(),
  deletedRows: new Set(),
  refusedCells: new Map(),
  refusedRows: new Map(),
});

export const cellKey = (position: number, column: string) => `${position}:${column}`;

const onTab = (change: PendingChange, tab: OverlayTab) =>
  sameTarget(change, tab.target) && change.schema === tab.schema && change.table === tab.table;

// Waiting, or refused and kept: either way the user's work, drawn where it belongs.
const drawnStatus = (change: PendingChange) => change.status === "pending" || change.status === "failed";
const refusal = (change: PendingChange) => (change.status === "failed" ? (change.error ?? "") : undefined);

/** The pending inserts of the tab's table, refused ones included, in queue order. */
export function pendingNewRows(
  changes: readonly PendingChange[],
  tab: OverlayTab,
  columns: readonly ColumnInfo[],
): NewRowOverlay[] {
  return changes
    .filter((c) => c.type === "insert" && drawnStatus(c) && onTab(c, tab))
    .map((c) => {
      const data = c.newData ?? {};
      const row: NewRowOverlay = {
        changeId: c.id,
        data,
        cells: columns.map((column) => (column.name in data ? data[column.name] : undefined)),
      };
      const error = refusal(c);
      if (error !== undefined) row.error = error;
      return row;
    });
}

/**
 * What the grid of one table tab draws over its loaded rows: pending new rows
 * first, then staged update values (pending, refused or committed; later
 * entries win), with the pending ones marked, and the rows that pending deletes
 * will remove. What the server refused stays drawn, marked with its reason, so
 * that the user can mend it. Only changes made on the tab's connection and
 * database count.
 */
export function gridOverlay(
  changes: readonly PendingChange[],
  tab: OverlayTab,
  columns: readonly ColumnInfo[],
  rows: readonly (readonly CellValue[])[],
): GridOverlay {
  const newRows = pendingNewRows(changes, tab, columns);
  const { stagedValues, pendingCells, deletedRows, refusedCells, refusedRows } = emptyOverlay();
  newRows.forEach((row, position) => {
    if (row.error !== undefined) refusedRows.set(position, row.error);
  });
  const drawn = { newRows, stagedValues, pendingCells, deletedRows, refusedCells, refusedRows };
  const updates = changes.filter(
    (c) =>
      c.type === "update" &&
      (drawnStatus(c) || c.status === "committed") &&
      onTab(c, tab) &&
      c.primaryKey &&
      c.newData,
  );
  const deletes = changes.filter((c) => c.type === "delete" && drawnStatus(c) && onTab(c, tab) && c.primaryKey);
  if (updates.length === 0 && deletes.length === 0) return drawn;
  const locators = rows.map((row) => rowLocator(columns, row, tab.dbType));
  for (const change of deletes) {
    locators.forEach((locator, index) => {
      if (!locatorMatches(change.primaryKey!, locator)) return;
      deletedRows.add(newRows.length + index);
      const error = refusal(change);
      if (error !== undefined) refusedRows.set(newRows.length + index, error);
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
      const error = refusal(change);
      if (error === undefined) refusedCells.delete(key);
      else refusedCells.set(key, error);
      if (change.status === "pending") pendingCells.add(key);
    });
  }
  return drawn;
}
