import { useEffect } from "react";
import { queryHistoryStore } from "../stores/queryHistoryStore";

/** Points the history at the open connection whenever it changes (which marks it stale). */
export function useHistoryScope(connectionId: string): void {
  useEffect(() => {
    queryHistoryStore.getState().setHistoryScope(connectionId);
  }, [connectionId]);
}

/** While shown: the history loaded whenever it is stale, the saved queries on each connection. */
export function useShownLists(connectionId: string, shown: boolean): void {
  const stale = queryHistoryStore((state) => state.historyStale);
  const scope = queryHistoryStore((state) => state.historyScope);
  useEffect(() => {
    // Wait for the scope to follow the connection, so the load is not dropped as stale.
    if (shown && stale && (scope ?? "") === connectionId) void queryHistoryStore.getState().loadHistory(connectionId);
  }, [shown, stale, scope, connectionId]);
  useEffect(() => {
    if (shown) void queryHistoryStore.getState().loadSavedQueries(connectionId);
  }, [shown, connectionId]);
}
