import { create } from "zustand";
import * as api from "../api";
import type { ColumnInfo, TableInfo } from "../api/types";

export const DEFAULT_WIDTH = 280;
export const MIN_WIDTH = 180;
export const MAX_WIDTH = 600;

export const tableKey = (schema: string, table: string) => `${schema}.${table}`;

/** The explorer's own view state: the filter, its width, and what the rows have expanded and loaded. */
export interface ExplorerState {
  filterShown: boolean;
  filterText: string;
  width: number;
  expanded: ReadonlySet<string>;
  columns: Readonly<Record<string, ColumnInfo[]>>;

  showFilter: (shown: boolean) => void;
  setFilterText: (text: string) => void;
  setWidth: (width: number) => void;
  toggleExpanded: (connectionId: string, schema: string, table: string) => void;
  /** The table's columns, read once with an empty first page and then reused; null on failure. */
  loadColumns: (connectionId: string, schema: string, table: string) => Promise<ColumnInfo[] | null>;
  reset: () => void;
}

const INITIAL = {
  filterShown: false,
  filterText: "",
  width: DEFAULT_WIDTH,
  expanded: new Set<string>(),
  columns: {},
} satisfies Partial<ExplorerState>;

export const clampWidth = (width: number) => Math.min(MAX_WIDTH, Math.max(MIN_WIDTH, Math.round(width)));

export const explorerStore = create<ExplorerState>()((set, get) => ({
  ...INITIAL,
  // Hiding the filter clears it.
  showFilter: (shown) => set(shown ? { filterShown: true } : { filterShown: false, filterText: "" }),
  setFilterText: (text) => set({ filterText: text }),
  setWidth: (width) => set({ width: clampWidth(width) }),
  toggleExpanded: (connectionId, schema, table) => {
    const key = tableKey(schema, table);
    const expanded = new Set(get().expanded);
    if (expanded.has(key)) expanded.delete(key);
    else {
      expanded.add(key);
      void get().loadColumns(connectionId, schema, table);
    }
    set({ expanded });
  },
  loadColumns: async (connectionId, schema, table) => {
    const key = tableKey(schema, table);
    const known = get().columns[key];
    if (known) return known;
    try {
      const { columns } = await api.getTableData(connectionId, schema, table, 1, 0);
      set((state) => ({ columns: { ...state.columns, [key]: columns } }));
      return columns;
    } catch {
      return null;
    }
  },
  reset: () => set({ ...INITIAL, expanded: new Set() }),
}));

/** The current schema's tables (all without one) whose name holds the trimmed filter, any case. */
export function visibleTables(tables: readonly TableInfo[], currentSchema: string | null, filter: string): TableInfo[] {
  const needle = filter.trim().toLowerCase();
  return tables.filter(
    (t) => (currentSchema === null || t.schema === currentSchema) && t.name.toLowerCase().includes(needle),
  );
}
