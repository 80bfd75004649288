import { invoke } from "../shell/invoke";
import type { SavedQueryCommand, SavedQueryInput, UpdateSavedQueryPatch } from "./types";

export const saveQuery = (query: SavedQueryInput) =>
  invoke<SavedQueryCommand>("save_query", {
    connectionId: query.connectionId,
    name: query.name,
    queryText: query.queryText,
    folder: query.folder,
  });

export const getSavedQueries = (connectionId?: string | null) =>
  invoke<SavedQueryCommand[]>("get_saved_queries", { connectionId });

export const updateSavedQuery = (id: string, patch: UpdateSavedQueryPatch) =>
  invoke<null>("update_saved_query", { id, patch });

export const deleteSavedQuery = (id: string) => invoke<null>("delete_saved_query", { id });
