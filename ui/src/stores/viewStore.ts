import { create } from "zustand";
import { toggled } from "./toggled";

export type View = "home" | "new-connection" | "settings" | "db-viewer";

// Views the settings screen can return to; anything else returns home.
const SETTINGS_RETURN_VIEWS: readonly View[] = ["home", "db-viewer", "new-connection"];

export interface ViewState {
  searchQuery: string;
  activeFolderId: string | null;
  activeTagIds: string[];
  activeDbTypes: string[];
  activeEnvironment: string | null;
  activeView: View;
  selectedItemIds: string[];
  prefilledConnectionString: string | null;
  activeConnectionId: string | null;
  settingsReturnView: View | null;

  setActiveView: (view: View) => void;
  openSettings: () => void;
  closeSettings: () => void;
  setSearchQuery: (query: string) => void;
  setActiveFolderId: (folderId: string | null) => void;
  toggleTag: (tagId: string) => void;
  toggleDbType: (dbType: string) => void;
  setEnvironment: (environment: string | null) => void;
  clearFilters: () => void;
  toggleItemSelection: (id: string) => void;
  selectAllItems: (ids: string[]) => void;
  clearSelection: () => void;
  setPrefilledConnectionString: (url: string | null) => void;
  clearPrefilledConnectionString: () => void;
  setActiveConnectionId: (connectionId: string | null) => void;
}

const FILTERS_CLEARED = {
  searchQuery: "",
  activeFolderId: null,
  activeTagIds: [],
  activeDbTypes: [],
  activeEnvironment: null,
} satisfies Partial<ViewState>;

export const viewStore = create<ViewState>()((set) => ({
  ...FILTERS_CLEARED,
  activeView: "home",
  selectedItemIds: [],
  prefilledConnectionString: null,
  activeConnectionId: null,
  settingsReturnView: null,

  setActiveView: (view) => set({ activeView: view }),
  openSettings: () =>
    set((state) => {
      // Opening again while shown must not forget where we came from.
      if (state.activeView === "settings") return {};
      const returnTo = SETTINGS_RETURN_VIEWS.includes(state.activeView) ? state.activeView : null;
      return { activeView: "settings", settingsReturnView: returnTo };
    }),
  closeSettings: () =>
    set((state) => ({ activeView: state.settingsReturnView ?? "home", settingsReturnView: null })),
  setSearchQuery: (query) => set({ searchQuery: query }),
  // The selection belongs to the folder's list, so it goes with the folder.
  setActiveFolderId: (folderId) => set({ activeFolderId: folderId, selectedItemIds: [] }),
  toggleTag: (tagId) => set((state) => ({ activeTagIds: toggled(state.activeTagIds, tagId) })),
  toggleDbType: (dbType) =>
    set((state) => ({ activeDbTypes: toggled(state.activeDbTypes, dbType) })),
  setEnvironment: (environment) => set({ activeEnvironment: environment }),
  clearFilters: () => set({ ...FILTERS_CLEARED }),
  toggleItemSelection: (id) =>
    set((state) => ({ selectedItemIds: toggled(state.selectedItemIds, id) })),
  selectAllItems: (ids) => set({ selectedItemIds: [...ids] }),
  clearSelection: () => set({ selectedItemIds: [] }),
  setPrefilledConnectionString: (url) => set({ prefilledConnectionString: url }),
  clearPrefilledConnectionString: () => set({ prefilledConnectionString: null }),
  setActiveConnectionId: (connectionId) => set({ activeConnectionId: connectionId }),
}));

