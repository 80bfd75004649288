import type { CellValue } from "../api/types";

/** Column name → value: what locates a loaded row (key columns, ctid or rowid). */
export type Locator = Record<string, CellValue>;

/**
 * The key a loaded row is selected under: its locator's JSON text, so that a
 * selection follows the row across pages and sorts. Rows that cannot be
 * located fall back to their position, prefixed so the two never meet.
 */
export function selectionKey(locator: Locator, position: number): string {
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
