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
