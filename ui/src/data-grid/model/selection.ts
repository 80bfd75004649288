import type { QueryResult } from "../../api/types";
import { rowLocator } from "../../pending-changes/locator";
import type { RowData } from "../../stores/changesStore";

/**
 * The key a loaded row is selected under: its locator's JSON text, so that a
 * selection follows the row across pages and sorts. Rows that cannot be
 * located fall back to their position, prefixed so the two never meet.
 */
export function selectionKey(locator: RowData, position: number): string {
  return Object.keys(locator).length > 0 ? JSON.stringify(locator) : `#${position}`;
}

const positional = (key: string) => key.startsWith("#");

/**
 * The selection that survives a new page: the located rows it still holds;
 * rows selected by position are dropped, since another row now stands there.
 */
export function keepSelection(selected: ReadonlySet<string>, keysOnPage: readonly string[]): Set<string> {
  const onPage = new Set(keysOnPage);
  return new Set([...selected].filter((key) => !positional(key) && onPage.has(key)));
}

/** The selection key of each loaded row of a page, in row order. */
export function pageKeys(result: QueryResult, dbType: string): string[] {
  return result.rows.map((row, i) => selectionKey(rowLocator(result.columns, row, dbType), i));
}

/** What a Delete on the grid removes: the new row it is on, or loaded rows by position. */
export type Deletion = { kind: "new"; index: number } | { kind: "loaded"; positions: number[] } | null;

/**
 * The rows a Delete on grid row `row` stages for deletion: the selected ones when there are any,
 * else the row itself (a new row is taken back from the queue); nothing on a row already
 * being deleted.
 */
export function deletionFor(row: number, newRows: number, selected: readonly number[], deleted: ReadonlySet<number>): Deletion {
  if (selected.length > 0) {
    const positions = selected.filter((position) => !deleted.has(newRows + position));
    return positions.length > 0 ? { kind: "loaded", positions } : null;
  }
  if (row < newRows) return { kind: "new", index: row };
  return deleted.has(row) ? null : { kind: "loaded", positions: [row - newRows] };
}
