import { create } from "zustand";
import * as api from "../api";
import type { QueryHistoryEntry, SavedQueryCommand } from "../api/types";
import { errorText } from "../shell/errorText";
import { currentGeneration, NewestReply, whenCurrent, type ReplyOwner } from "./workspaceStore";

export const HISTORY_LOAD_LIMIT = 200;

export interface QueryHistoryState {
  history: QueryHistoryEntry[] | null;
  historyLoading: boolean;
  historyError: string | null;
  historyStale: boolean;
  /** The connection whose history the views show. */
  historyScope: string | null;
  historySearch: string;
  favoritesOnly: boolean;
  savedQueries: SavedQueryCommand[] | null;
  savedLoading: boolean;
  savedError: string | null;

  loadHistory: (connectionId: string | null) => Promise<void>;
  clearHistory: (connectionId: string | null) => Promise<void>;
  toggleFavorite: (id: string, connectionId: string) => Promise<void>;
  invalidateHistory: (connectionId: string | null) => void;
  setHistoryScope: (connectionId: string | null) => void;
  setHistorySearch: (text: string) => void;
  setFavoritesOnly: (on: boolean) => void;
  loadSavedQueries: (connectionId: string | null) => Promise<void>;
  /** Rejects with the failure text, for the dialog that asked. */
  saveCurrentQuery: (
    connectionId: string | null,
    name: string,
    queryText: string,
    folder: string,
  ) => Promise<SavedQueryCommand>;
  deleteSavedQuery: (id: string) => Promise<void>;
}

const orNull = (connectionId: string | null) => connectionId || null;

// Loads of either list may answer out of order, and the workspace may move on
// while one is in flight: only the newest load of each list lands, in the
// generation it was asked in, and a history load only while its connection is
// still the scope.
// Counts invalidations, so that one arriving while a load is under way (a run that ends meanwhile)
// is not lost when that load, which cannot hold its entry, reports the list fresh.
let historyInvalidations = 0;
const historyLoads = new NewestReply();
const savedLoads = new NewestReply();

export const queryHistoryStore = create<QueryHistoryState>()((set, get) => ({
  history: null,
  historyLoading: false,
  historyError: null,
  historyStale: true,
  historyScope: null,
  historySearch: "",
  favoritesOnly: false,
  savedQueries: null,
  savedLoading: false,
  savedError: null,

  loadHistory: async (connectionId) => {
    const newest = historyLoads.ask();
    const connection = orNull(connectionId);
    const asked = currentGeneration();
    const owner: ReplyOwner = {
      wants: () => {
        const scope = orNull(get().historyScope);
        return newest.wants() && (scope === null || scope === connection);
      },
    };
    const current = () => whenCurrent(owner, asked);
    // The history belongs to the connection, not to the database: a newest load that a
    // switch overtook asks again rather than leave the list loading.
    const overtaken = () => !current() && owner.wants();
    const invalidations = historyInvalidations;
    set({ historyLoading: true, historyError: null });
    try {
      const history = await api.getQueryHistory(connection, HISTORY_LOAD_LIMIT, 0);
      if (overtaken()) return get().loadHistory(connectionId);
      if (!current()) return;
      set({ history, historyStale: false, historyLoading: false });
      if (historyInvalidations !== invalidations) await get().loadHistory(connectionId);
    } catch (reason) {
      if (overtaken()) return get().loadHistory(connectionId);
      if (current()) set({ historyError: errorText(reason), historyLoading: false });
    }
  },

  clearHistory: async (connectionId) => {
    try {
      await api.clearQueryHistory(orNull(connectionId));
    } catch {
      return; // The list stays as it was.
    }
    set({ history: [], historyStale: false });
  },

  toggleFavorite: async (id, connectionId) => {
    set((state) => ({
      history: state.history?.map((entry) => (entry.id === id ? { ...entry, favorite: !entry.favorite } : entry)) ?? null,
    }));
    try {
      await api.setHistoryFavorite(id, connectionId);
    } catch {
      // The stored mark wins: read it back.
      await get().loadHistory(connectionId);
    }
  },

  invalidateHistory: (connectionId) => {
    const scope = orNull(get().historyScope);
    if (scope === null || scope === orNull(connectionId)) {
      historyInvalidations += 1;
      set({ historyStale: true });
    }
  },

  setHistoryScope: (connectionId) => set({ historyScope: orNull(connectionId), historyStale: true }),
  setHistorySearch: (historySearch) => set({ historySearch }),
  setFavoritesOnly: (favoritesOnly) => set({ favoritesOnly }),

  loadSavedQueries: async (connectionId) => {
    // Saved queries belong to the connection, not to the database: only a newer load overtakes one.
    const newest = savedLoads.ask();
    const current = () => newest.wants();
    set({ savedLoading: true, savedError: null });
    try {
      const savedQueries = await api.getSavedQueries(orNull(connectionId));
      if (current()) set({ savedQueries, savedLoading: false });
    } catch (reason) {
      if (current()) set({ savedError: errorText(reason), savedLoading: false });
    }
  },

  saveCurrentQuery: async (connectionId, name, queryText, folder) => {
    const saved = await api.saveQuery({ connectionId: orNull(connectionId), name, queryText, folder });
    await get().loadSavedQueries(connectionId);
    return saved;
  },

  deleteSavedQuery: async (id) => {
    try {
      await api.deleteSavedQuery(id);
    } catch {
      return; // The list stays as it was.
    }
    set((state) => ({ savedQueries: state.savedQueries?.filter((query) => query.id !== id) ?? null }));
  },
}));
