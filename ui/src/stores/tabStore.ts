import { create } from "zustand";
import * as api from "../api";
import type { FilterRule, QueryResult, SortRule, TableInfo } from "../api/types";
import { changesStore, sameTarget, type ChangeTarget } from "./changesStore";
import { settingsStore } from "./settingsStore";

export type TabType = "table" | "query" | "object" | "objectForm";

export interface Tab {
  id: string;
  /** For kinds other than "table", their schema and title. */
  schema: string;
  table: string;
  tabType: TabType;
  /** The connection and database the tab was opened on; it is shown and loaded only there. */
  target: ChangeTarget | null;
  page: number;
  pageSize: number;
  /** A page is wanted and not shown yet. */
  loading: boolean;
  error: string | null;
  data: QueryResult | null;
  filterRules: FilterRule[];
  sortRules: SortRule[];
  hiddenColumns: string[];
  smartSortApplied: boolean;
  /** A one-shot request to filter a column, from the foreign-key preview's "Open". */
  columnFilter?: { column: string; value: string };
}

export const DEFAULT_PAGE_SIZE = 50;

export interface TabState {
  tabs: Tab[];
  activeTabId: string | null;
  /** Page size of new tabs: the table_page_size setting when it is set. */
  defaultPageSize: number;
  databases: string[];
  schemas: string[];
  tables: TableInfo[];
  currentDatabase: string | null;
  currentSchema: string | null;
  schemaTreeLoading: boolean;

  populate: (databases: string[], schemas: string[], tables: TableInfo[]) => void;
  /** Lists again databases, schemas and the tables of schema (the current one when left out). */
  refreshTree: (connectionId: string, schema?: string | null) => Promise<void>;
  setCurrentDatabase: (database: string | null) => void;
  setCurrentSchema: (schema: string | null) => void;
  setSchemaTreeLoading: (loading: boolean) => void;
  setDefaultPageSize: (size: number) => void;

  /** Opens on the connection and database open now. */
  openTab: (schema: string, table: string, forceNew?: boolean) => string;
  setActiveTab: (id: string) => void;
  closeTab: (id: string) => void;
  reorderTab: (from: number, to: number) => void;
  closeTabsForTable: (schema: string, table: string) => void;
  setPage: (id: string, page: number) => void;
  setPageSize: (id: string, size: number) => void;
  setFilterRules: (id: string, rules: FilterRule[]) => void;
  setSortRules: (id: string, rules: SortRule[]) => void;
  /** Asks for the tab's page again. */
  refreshTab: (id: string) => void;
  toggleHiddenColumn: (id: string, name: string) => void;
  setSmartSortApplied: (id: string) => void;
  setColumnFilter: (id: string, column: string, value: string) => void;
  clearColumnFilter: (id: string) => void;
  setTabData: (id: string, result: QueryResult) => void;
  setTabError: (id: string, message: string) => void;
  /** Tabs, counter and lists back to the start; the page size setting stays. */
  reset: () => void;
}

// Counts from 1 again after each reset; shared by every kind of tab.
let lastTabNumber = 0;

const INITIAL = {
  tabs: [],
  activeTabId: null,
  databases: [],
  schemas: [],
  tables: [],
  currentDatabase: null,
  currentSchema: null,
  schemaTreeLoading: false,
} satisfies Partial<TabState>;

const reload = { loading: true, error: null } as const;

export const tabStore = create<TabState>()((set, get) => {
  const patch = (id: string, fields: Partial<Tab> | ((tab: Tab) => Partial<Tab>)) =>
    set((state) => ({
      tabs: state.tabs.map((tab) =>
        tab.id === id ? { ...tab, ...(typeof fields === "function" ? fields(tab) : fields) } : tab,
      ),
    }));
  // The last remaining tab takes over when the active one goes.
  const without = (keep: (tab: Tab) => boolean) =>
    set((state) => {
      const tabs = state.tabs.filter(keep);
      const activeStays = tabs.some((tab) => tab.id === state.activeTabId);
      return { tabs, activeTabId: activeStays ? state.activeTabId : (tabs.at(-1)?.id ?? null) };
    });

  return {
    ...INITIAL,
    defaultPageSize: DEFAULT_PAGE_SIZE,

    populate: (databases, schemas, tables) => set({ databases, schemas, tables }),
    refreshTree: async (connectionId, schema) => {
      const wanted = schema ?? get().currentSchema;
      try {
        const [databases, schemas, tables] = await Promise.all([
          api.getDatabases(connectionId),
          api.getSchemas(connectionId),
          api.getTables(connectionId, wanted ?? undefined),
        ]);
        get().populate(databases, schemas, tables);
      } catch {
        // A failed refresh leaves the lists as they were, without a word.
      }
    },
    setCurrentDatabase: (database) => set({ currentDatabase: database }),
    setCurrentSchema: (schema) => set({ currentSchema: schema }),
    setSchemaTreeLoading: (loading) => set({ schemaTreeLoading: loading }),
    setDefaultPageSize: (size) => set({ defaultPageSize: size > 0 ? size : DEFAULT_PAGE_SIZE }),

    openTab: (schema, table, forceNew = false) => {
      const target = changesStore.getState().openTarget;
      const existing = forceNew
        ? undefined
        : get().tabs.find(
            (tab) => tab.tabType === "table" && tab.schema === schema && tab.table === table && sameTarget(tab.target, target),
          );
      if (existing) {
        set({ activeTabId: existing.id });
        return existing.id;
      }
      const tab: Tab = {
        id: `tab-${++lastTabNumber}`,
        schema,
        table,
        tabType: "table",
        target,
        page: 1,
        pageSize: get().defaultPageSize,
        loading: true,
        error: null,
        data: null,
        filterRules: [],
        sortRules: [],
        hiddenColumns: [],
        smartSortApplied: false,
      };
      set((state) => ({ tabs: [...state.tabs, tab], activeTabId: tab.id }));
      return tab.id;
    },
    setActiveTab: (id) => set({ activeTabId: id }),
    closeTab: (id) => without((tab) => tab.id !== id),
    reorderTab: (from, to) =>
      set((state) => {
        const count = state.tabs.length;
        if (from === to || from < 0 || to < 0 || from >= count || to >= count) return {};
        const tabs = [...state.tabs];
        const [moved] = tabs.splice(from, 1);
        tabs.splice(to, 0, moved!);
        return { tabs };
      }),
    closeTabsForTable: (schema, table) =>
      without((tab) => !(tab.tabType === "table" && tab.schema === schema && tab.table === table)),
    setPage: (id, page) => patch(id, { page, ...reload }),
    setPageSize: (id, size) => patch(id, { pageSize: size, page: 1, ...reload }),
    setFilterRules: (id, rules) => patch(id, { filterRules: rules, page: 1, ...reload }),
    setSortRules: (id, rules) => patch(id, { sortRules: rules, page: 1, ...reload }),
    refreshTab: (id) => patch(id, reload),
    toggleHiddenColumn: (id, name) =>
      patch(id, (tab) => ({
        hiddenColumns: tab.hiddenColumns.includes(name)
          ? tab.hiddenColumns.filter((hidden) => hidden !== name)
          : [...tab.hiddenColumns, name],
      })),
    setSmartSortApplied: (id) => patch(id, { smartSortApplied: true }),
    setColumnFilter: (id, column, value) => patch(id, { columnFilter: { column, value } }),
    clearColumnFilter: (id) => patch(id, { columnFilter: undefined }),
    setTabData: (id, result) => patch(id, { data: result, loading: false, error: null }),
    setTabError: (id, message) => patch(id, { error: message, loading: false }),
    reset: () => {
      lastTabNumber = 0;
      set({ ...INITIAL });
    },
  };
});

/** Whether a tab belongs to the connection and database open now. */
export const tabIsOn = (tab: Tab, target: ChangeTarget | null) => sameTarget(tab.target, target);

// Open tabs keep their size; only tabs opened afterwards take a new setting.
settingsStore.subscribe((state) => {
  const size = state.settings?.table_page_size ?? 0;
  if (size > 0 && size !== tabStore.getState().defaultPageSize) tabStore.getState().setDefaultPageSize(size);
});
