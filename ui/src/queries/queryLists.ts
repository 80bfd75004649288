import type { QueryHistoryEntry, SavedQueryCommand } from "../api/types";

/** The popover shows the newest entries only; the panel shows all that were loaded. */
export const POPOVER_ENTRY_LIMIT = 50;

/** History entries that pass the favourites toggle and the filter text, in the store's order. */
export function filterHistory(
  entries: readonly QueryHistoryEntry[],
  search: string,
  favoritesOnly: boolean,
): QueryHistoryEntry[] {
  const needle = search.toLowerCase();
  return entries.filter(
    (entry) => (!favoritesOnly || entry.favorite) && (!needle || entry.query_text.toLowerCase().includes(needle)),
  );
}

/** Saved queries whose name, folder and text, joined by blanks, hold the filter text. */
export function filterSaved(queries: readonly SavedQueryCommand[], search: string): SavedQueryCommand[] {
  const needle = search.toLowerCase();
  if (!needle) return [...queries];
  return queries.filter((query) =>
    [query.name, query.folder, query.query_text].join(" ").toLowerCase().includes(needle),
  );
}

export const popoverEntries = (entries: readonly QueryHistoryEntry[]) => entries.slice(0, POPOVER_ENTRY_LIMIT);

/** The line under an entry: "Error", or its time and row count where known. */
export function historyStatusParts(entry: QueryHistoryEntry): string[] {
  if (entry.status === "error") return ["Error"];
  const parts: string[] = [];
  if (entry.execution_time_ms !== null) parts.push(`${entry.execution_time_ms}ms`);
  if (entry.row_count !== null) parts.push(`${entry.row_count} rows`);
  return parts;
}

/** What the history list says when it has nothing to show. */
export function emptyHistoryText(search: string, favoritesOnly: boolean): string {
  return search || favoritesOnly ? "No matching queries" : "No queries yet";
}
