import { create } from "zustand";
import { tabStore } from "../stores/tabStore";
import { keepSelection } from "./model/selection";

export interface SelectionState {
  /** The tab the selection was made in; another tab starts with none. */
  tabId: string | null;
  keys: Set<string>;
  toggle: (tabId: string, key: string) => void;
  setAll: (tabId: string, keys: readonly string[]) => void;
  clear: () => void;
  /** A new page of the tab arrived: keep the located rows it still holds. */
  keepOnPage: (tabId: string, keysOnPage: readonly string[]) => void;
}

export const selectionStore = create<SelectionState>()((set, get) => ({
  tabId: null,
  keys: new Set(),
  toggle: (tabId, key) => {
    const keys = new Set(get().tabId === tabId ? get().keys : []);
    if (keys.has(key)) keys.delete(key);
    else keys.add(key);
    set({ tabId, keys });
  },
  setAll: (tabId, keys) => set({ tabId, keys: new Set(keys) }),
  clear: () => set({ tabId: null, keys: new Set() }),
  keepOnPage: (tabId, keysOnPage) => {
    if (get().tabId !== tabId || get().keys.size === 0) return;
    set({ keys: keepSelection(get().keys, keysOnPage) });
  },
}));

/** The keys selected in a tab (none when the selection belongs to another). */
export const selectedIn = (state: SelectionState, tabId: string) => (state.tabId === tabId ? state.keys : EMPTY);
const EMPTY: ReadonlySet<string> = new Set();

// The selection of a tab that closed goes with it.
tabStore.subscribe((state) => {
  const { tabId } = selectionStore.getState();
  if (tabId !== null && !state.tabs.some((tab) => tab.id === tabId)) selectionStore.getState().clear();
});
