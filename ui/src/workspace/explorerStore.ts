import { create } from "zustand";
import type { TableInfo } from "../api/types";
import { tableKey, workspaceStore } from "../stores/workspaceStore";

export const DEFAULT_WIDTH = 280;
export const MIN_WIDTH = 180;
export const MAX_WIDTH = 600;

export { tableKey };

/**
 * The explorer's view state: the filter, its width (the side pane's, which the objects list
 * shares), and which rows are expanded. The columns the rows show belong to the open target and
 * live in the workspace store.
 */
export interface ExplorerState {
  filterShown: boolean;
  filterText: string;
  width: number;
  expanded: ReadonlySet<string>;

  showFilter: (shown: boolean) => void;
  setFilterText: (text: string) => void;
  setWidth: (width: number) => void;
  toggleExpanded: (schema: string, table: string) => void;
  reset: () => void;
}

const INITIAL = {
  filterShown: false,
  filterText: "",
  width: DEFAULT_WIDTH,
  expanded: new Set<string>(),
} satisfies Partial<ExplorerState>;

export const clampWidth = (width: number) => Math.min(MAX_WIDTH, Math.max(MIN_WIDTH, Math.round(width)));

export const explorerStore = create<ExplorerState>()((set, get) => ({
  ...INITIAL,
  // Hiding the filter clears it.
  showFilter: (shown) => set(shown ? { filterShown: true } : { filterShown: false, filterText: "" }),
  setFilterText: (text) => set({ filterText: text }),
  setWidth: (width) => set({ width: clampWidth(width) }),
  toggleExpanded: (schema, table) => {
    const key = tableKey(schema, table);
    const expanded = new Set(get().expanded);
    if (expanded.has(key)) expanded.delete(key);
    else {
      expanded.add(key);
      void workspaceStore.getState().loadColumns(schema, table);
    }
    set({ expanded });
  },
  reset: () => set({ ...INITIAL, expanded: new Set() }),
}));

// Another database may hold a table of the same name: what was expanded belongs to the old one.
workspaceStore.subscribe((state, previous) => {
  if (state.target !== previous.target && explorerStore.getState().expanded.size > 0) {
    explorerStore.setState({ expanded: new Set() });
  }
});

/** The current schema's tables (all without one) whose name holds the trimmed filter, any case. */
export function visibleTables(tables: readonly TableInfo[], currentSchema: string | null, filter: string): TableInfo[] {
  const needle = filter.trim().toLowerCase();
  return tables.filter(
    (t) => (currentSchema === null || t.schema === currentSchema) && t.name.toLowerCase().includes(needle),
  );
}
