import { create } from "zustand";
import type { Change, TableInfo } from "../api/types";

export type ChangeStatus = "pending" | "committed" | "failed" | "cancelled";

export interface StagedChange {
  id: string;
  change: Change;
  status: ChangeStatus;
}

export interface ViewerTab {
  id: string;
  /** What the tab shows; the tools that open tabs give it meaning. */
  kind: string;
  title: string;
}

export const DEFAULT_PAGE_SIZE = 50;

export interface TabState {
  tabs: ViewerTab[];
  activeTabId: string | null;
  changesQueue: StagedChange[];
  databases: string[];
  schemas: string[];
  tables: TableInfo[];
  currentDatabase: string | null;
  currentSchema: string | null;
  schemaTreeLoading: boolean;
  pageSize: number;

  populate: (databases: string[], schemas: string[], tables: TableInfo[]) => void;
  setCurrentDatabase: (database: string | null) => void;
  setCurrentSchema: (schema: string | null) => void;
  setSchemaTreeLoading: (loading: boolean) => void;
  openTab: (kind: string, title: string) => string;
  closeTab: (tabId: string) => void;
  stageChange: (change: Change) => string;
  reset: () => void;
}

// Identifiers count from 1 again after each reset.
let lastTabNumber = 0;
let lastChangeNumber = 0;

const INITIAL = {
  tabs: [],
  activeTabId: null,
  changesQueue: [],
  databases: [],
  schemas: [],
  tables: [],
  currentDatabase: null,
  currentSchema: null,
  schemaTreeLoading: false,
  pageSize: DEFAULT_PAGE_SIZE,
} satisfies Partial<TabState>;

export const tabStore = create<TabState>()((set) => ({
  ...INITIAL,
  populate: (databases, schemas, tables) => set({ databases, schemas, tables }),
  setCurrentDatabase: (database) => set({ currentDatabase: database }),
  setCurrentSchema: (schema) => set({ currentSchema: schema }),
  setSchemaTreeLoading: (loading) => set({ schemaTreeLoading: loading }),
  openTab: (kind, title) => {
    const id = `tab-${++lastTabNumber}`;
    set((state) => ({ tabs: [...state.tabs, { id, kind, title }], activeTabId: id }));
    return id;
  },
  closeTab: (tabId) =>
    set((state) => {
      const index = state.tabs.findIndex((tab) => tab.id === tabId);
      const tabs = state.tabs.filter((tab) => tab.id !== tabId);
      if (state.activeTabId !== tabId) return { tabs };
      // The neighbour to the left takes over, as in any tabbed window.
      const next = tabs[Math.max(0, index - 1)] ?? null;
      return { tabs, activeTabId: next?.id ?? null };
    }),
  stageChange: (change) => {
    const id = `change-${++lastChangeNumber}`;
    set((state) => ({ changesQueue: [...state.changesQueue, { id, change, status: "pending" }] }));
    return id;
  },
  reset: () => {
    lastTabNumber = 0;
    lastChangeNumber = 0;
    set({ ...INITIAL });
  },
}));

