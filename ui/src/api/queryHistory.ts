import { invoke } from "../shell/invoke";
import type { QueryHistoryEntry } from "./types";

/** Newest first; without a connection id, every connection's history. */
export const getQueryHistory = (
  connectionId?: string | null,
  limit?: number | null,
  offset?: number | null,
) => invoke<QueryHistoryEntry[]>("get_query_history", { connectionId, limit, offset });

export const clearQueryHistory = (connectionId?: string | null) =>
  invoke<null>("clear_query_history", { connectionId });

/** Toggles the entry's favourite mark. */
export const setHistoryFavorite = (id: string, connectionId: string) =>
  invoke<null>("set_history_favorite", { id, connectionId });
