import { create } from "zustand";
import type { FilterRule, MultiQueryResult, QueryResult, SortRule } from "../api/types";
import { settingsStore } from "./settingsStore";
import { NoOpenConnectionError, sameTarget, targetKey, workspaceStore, type ChangeTarget } from "./workspaceStore";

/** What every kind of tab holds; the kinds add their own below. */
interface TabBase {
  /** "tab-" and a counter shared by every kind; never given twice while the page lives. */
  id: string;
  /** For kinds other than "table", their schema and title. */
  schema: string;
  table: string;
  /** The connection and database the tab was opened on; it is shown and loaded only there. */
  target: ChangeTarget;
  page: number;
  pageSize: number;
  /** A page is wanted and not shown yet. */
  loading: boolean;
  error: string | null;
  data: QueryResult | null;
  filterRules: FilterRule[];
  sortRules: SortRule[];
  hiddenColumns: string[];
}

export interface TableTab extends TabBase {
  tabType: "table";
  smartSortApplied: boolean;
  /** A one-shot request to filter a column, from the foreign-key preview's "Open". */
  columnFilter?: { column: string; value: string };
  /** Grows whenever the tab asks for its page again: a reply to an older ask is stale. */
  pageAsk: number;
  /**
   * The next page asks for the count of the rows: the tab, its filters or a refresh are newer
   * than the total it shows. Other pages show the total it knows.
   */
  countWanted: boolean;
}

export interface QueryTab extends TabBase {
  tabType: "query";
  /** The editor's text, following it a moment behind. */
  query: string;
  /** The whole reply of the last run. */
  multi: MultiQueryResult | null;
  /** The newest run's identifier while it waits for its reply; only its reply lands. */
  runId: string | null;
  /** The text last saved as a saved query ("" before any save): other text is unsaved. */
  savedText: string;
}

/** The kinds of object an object form edits. */
export type FormKind =
  | "sequence"
  | "enum"
  | "extension"
  | "index"
  | "constraint"
  | "function"
  | "procedure"
  | "trigger"
  | "table"
  | "role";

export type FormMode = "create" | "edit";

/** An object form: the request it edits, and the words its tab and its staged changes carry. */
export interface ObjectForm {
  kind: FormKind;
  /** The request sent to the DDL builder for this kind; replaced as a whole on every edit. */
  params: Record<string, unknown>;
  title: string;
  /** Given to every change the form stages. */
  description: string;
  mode: FormMode;
  /** Why the form cannot be staged as it stands (what the object holds that it cannot write again). */
  notice?: string;
}

/** A form tab; its `table` is the title. */
export interface FormTab extends TabBase {
  tabType: "objectForm";
  form: ObjectForm;
}

/** What opens a form tab: the form, and the schema and object name it is for. */
export interface FormOpening extends ObjectForm {
  /** Left empty: the current schema, else "public". */
  schema?: string | null;
  name?: string;
}

/** An object of the objects view, shown read-only as it was listed; its `table` is the object's name. */
export interface ObjectTab extends TabBase {
  tabType: "object";
  /** The object type's key ("functions", "roles", …). */
  objectType: string;
  /** The list item as it was when the tab opened. */
  objectItem: Readonly<Record<string, unknown>>;
  /** Tells overloads apart: the name, with its argument types when it has them. */
  identity: string;
}

/** What opens an object tab. */
export interface ObjectOpening {
  objectType: string;
  schema: string;
  name: string;
  identity: string;
  item: Readonly<Record<string, unknown>>;
}

export type Tab = TableTab | QueryTab | FormTab | ObjectTab;
export type TabType = Tab["tabType"];

export const DEFAULT_PAGE_SIZE = 50;

export interface TabState {
  /** The open tabs of every connection and database, each shown only while its own is open. */
  tabs: Tab[];
  /** The active tab of the connection and database open now; null when none is open or it has no tab. */
  activeTabId: string | null;
  /** By connection and database not open now: the tab that was active there, shown again on return. */
  lastActive: Readonly<Record<string, string>>;
  /** Page size of new tabs: the table_page_size setting when it is set. */
  defaultPageSize: number;
  setDefaultPageSize: (size: number) => void;

  /** Opens on the connection and database open now (none open: NoOpenConnectionError). */
  openTab: (schema: string, table: string, forceNew?: boolean) => string;
  setActiveTab: (id: string) => void;
  /** Removes the tab; when it was active, the last remaining tab of its connection and database takes over. */
  closeTab: (id: string) => void;
  reorderTab: (from: number, to: number) => void;
  /** Closes every table tab of that table on the connection and database open now. */
  closeTabsForTable: (schema: string, table: string) => void;
  /** A saved connection was deleted: its tabs go, on every database. */
  forgetConnection: (connectionId: string) => void;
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
  /**
   * Appends a query tab on the connection and database open now, titled "Query" or "Query {n}"
   * (none open: NoOpenConnectionError).
   */
  openQueryTab: () => string;
  setTabQuery: (id: string, query: string) => void;
  /** The tab's text was saved as a saved query. */
  markQuerySaved: (id: string, text: string) => void;
  /** A run starts: the tab waits for this run's reply. */
  startRun: (id: string, runId: string) => void;
  /** A run's reply: the shown page and the whole result; loading and error end. */
  setQueryResult: (id: string, data: QueryResult, multi: MultiQueryResult) => void;
  /**
   * Focuses the open form of the same kind and mode on this connection and database (in edit
   * mode only one for the same schema and object name), else appends one (none open:
   * NoOpenConnectionError).
   */
  openFormTab: (opening: FormOpening) => string;
  updateFormTabParams: (id: string, params: Record<string, unknown>) => void;
  /**
   * Focuses the object tab of that type, schema and identity on this connection and database
   * (unchanged), else appends one (none open: NoOpenConnectionError).
   */
  openObjectTab: (opening: ObjectOpening) => string;

  /** A workspace view another part of the interface asks for; the viewer follows and clears it. */
  requestedView: string | null;
  setRequestedView: (view: string | null) => void;
  /** An object type the objects view is asked to show; it switches and clears it. */
  selectedObjectType: string | null;
  setSelectedObjectType: (key: string | null) => void;
  /** Whether the server has hypertables: null until the objects view has asked. */
  hypertablesAvailable: boolean | null;
  setHypertablesAvailable: (available: boolean | null) => void;
  objectSearchOpen: boolean;
  setObjectSearchOpen: (open: boolean) => void;
  /** Ends a tab's loading mark without new data. */
  endTabLoading: (id: string) => void;
  /** A run's reply came (landed or not): the tab stops waiting when that run was its newest. */
  endRun: (id: string, runId: string) => void;
  /** No tab is left on any connection; ids go on counting, so a late reply can never land in a newer tab. */
  reset: () => void;
}

// Shared by every kind of tab and never reset: a tab id names one tab for the page's life.
let lastTabNumber = 0;

const INITIAL = {
  tabs: [],
  activeTabId: null,
  lastActive: {},
  requestedView: null,
  selectedObjectType: null,
  hypertablesAvailable: null,
  objectSearchOpen: false,
} satisfies Partial<TabState>;

const reload = { loading: true, error: null } as const;

export const tabStore = create<TabState>()((set, get) => {
  const patch = (id: string, fields: Partial<TabBase> | ((tab: Tab) => Partial<TabBase>)) =>
    set((state) => ({
      tabs: state.tabs.map((tab) =>
        tab.id === id ? ({ ...tab, ...(typeof fields === "function" ? fields(tab) : fields) } as Tab) : tab,
      ),
    }));
  const patchTable = (id: string, fields: Partial<TableTab>) =>
    set((state) => ({
      tabs: state.tabs.map((tab) => (tab.id === id && tab.tabType === "table" ? { ...tab, ...fields } : tab)),
    }));
  const patchQuery = (id: string, fields: Partial<QueryTab>) =>
    set((state) => ({
      tabs: state.tabs.map((tab) => (tab.id === id && tab.tabType === "query" ? { ...tab, ...fields } : tab)),
    }));
  // A table tab asks anew, counting its rows again when `recount`; a query tab only marks that
  // its page changed.
  const ask = (id: string, fields: Partial<TabBase>, recount = false) =>
    set((state) => ({
      tabs: state.tabs.map((tab): Tab => {
        if (tab.id !== id) return tab;
        return tab.tabType === "table"
          ? { ...tab, ...fields, ...reload, pageAsk: tab.pageAsk + 1, countWanted: tab.countWanted || recount }
          : { ...tab, ...fields, ...reload };
      }),
    }));
  const append = (tab: Tab) => {
    set((state) => ({ tabs: [...state.tabs, tab], activeTabId: tab.id }));
    return tab.id;
  };
  // The last remaining tab of the open connection and database takes over when the active one goes.
  const without = (keep: (tab: Tab) => boolean) =>
    set((state) => {
      const tabs = state.tabs.filter(keep);
      if (tabs.some((tab) => tab.id === state.activeTabId)) return { tabs };
      const open = workspaceStore.getState().target;
      return { tabs, activeTabId: tabs.filter((tab) => tabIsOn(tab, open)).at(-1)?.id ?? null };
    });

  return {
    ...INITIAL,
    defaultPageSize: DEFAULT_PAGE_SIZE,

    setDefaultPageSize: (size) => set({ defaultPageSize: size > 0 ? size : DEFAULT_PAGE_SIZE }),

    openTab: (schema, table, forceNew = false) => {
      const target = openAddress();
      const existing = forceNew
        ? undefined
        : get().tabs.find(
            (tab) => tab.tabType === "table" && tab.schema === schema && tab.table === table && sameTarget(tab.target, target),
          );
      if (existing) {
        set({ activeTabId: existing.id });
        return existing.id;
      }
      const tab: TableTab = {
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
        pageAsk: 0,
        countWanted: true,
      };
      set((state) => ({ tabs: [...state.tabs, tab], activeTabId: tab.id }));
      return tab.id;
    },
    // Only a tab of the connection and database open now can be shown.
    setActiveTab: (id) =>
      set((state) => {
        const open = workspaceStore.getState().target;
        return state.tabs.some((tab) => tab.id === id && tabIsOn(tab, open)) ? { activeTabId: id } : {};
      }),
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
    closeTabsForTable: (schema, table) => {
      const open = workspaceStore.getState().target;
      without((tab) => !(tab.tabType === "table" && tab.schema === schema && tab.table === table && tabIsOn(tab, open)));
    },
    forgetConnection: (connectionId) => {
      without((tab) => tab.target.connectionId !== connectionId);
      set((state) => ({
        lastActive: Object.fromEntries(
          Object.entries(state.lastActive).filter(([, id]) => state.tabs.some((tab) => tab.id === id)),
        ),
      }));
    },
    setPage: (id, page) => ask(id, { page }),
    setPageSize: (id, size) => ask(id, { pageSize: size, page: 1 }),
    setFilterRules: (id, rules) => ask(id, { filterRules: rules, page: 1 }, true),
    setSortRules: (id, rules) => ask(id, { sortRules: rules, page: 1 }),
    refreshTab: (id) => ask(id, {}, true),
    toggleHiddenColumn: (id, name) =>
      patch(id, (tab) => ({
        hiddenColumns: tab.hiddenColumns.includes(name)
          ? tab.hiddenColumns.filter((hidden) => hidden !== name)
          : [...tab.hiddenColumns, name],
      })),
    setSmartSortApplied: (id) => patchTable(id, { smartSortApplied: true }),
    setColumnFilter: (id, column, value) => patchTable(id, { columnFilter: { column, value } }),
    clearColumnFilter: (id) => patchTable(id, { columnFilter: undefined }),
    setTabData: (id, result) =>
      set((state) => ({
        tabs: state.tabs.map((tab): Tab => {
          if (tab.id !== id) return tab;
          const landed = { data: result, loading: false, error: null };
          return tab.tabType === "table" ? { ...tab, ...landed, countWanted: false } : { ...tab, ...landed };
        }),
      })),
    setTabError: (id, message) => patch(id, { error: message, loading: false }),
    openQueryTab: () => {
      const target = openAddress();
      const { tabs, defaultPageSize } = get();
      const tab: QueryTab = {
        id: `tab-${++lastTabNumber}`,
        schema: workspaceStore.getState().currentSchema ?? "public",
        table: queryTabTitle(tabs.filter((t) => t.tabType === "query" && sameTarget(t.target, target)).length),
        tabType: "query",
        target,
        page: 1,
        pageSize: defaultPageSize,
        loading: false,
        error: null,
        data: null,
        filterRules: [],
        sortRules: [],
        hiddenColumns: [],
        query: "",
        multi: null,
        runId: null,
        savedText: "",
      };
      set((state) => ({ tabs: [...state.tabs, tab], activeTabId: tab.id }));
      return tab.id;
    },
    openFormTab: (opening) => {
      const target = openAddress();
      const schema = opening.schema || workspaceStore.getState().currentSchema || "public";
      const { kind, mode, params, title, description, notice } = opening;
      const existing = get().tabs.find(
        (tab) =>
          tab.tabType === "objectForm" &&
          sameTarget(tab.target, target) &&
          tab.form.kind === kind &&
          tab.form.mode === mode &&
          (mode === "create" || (tab.schema === schema && tab.form.params.name === params.name)),
      );
      if (existing) {
        set({ activeTabId: existing.id });
        return existing.id;
      }
      return append({
        ...newTabBase(target, schema, title, get().defaultPageSize, false),
        tabType: "objectForm",
        form: { kind, params, title, description, mode, ...(notice ? { notice } : {}) },
      });
    },
    updateFormTabParams: (id, params) =>
      set((state) => ({
        tabs: state.tabs.map((tab) =>
          tab.id === id && tab.tabType === "objectForm" ? { ...tab, form: { ...tab.form, params } } : tab,
        ),
      })),
    openObjectTab: ({ objectType, schema, name, identity, item }) => {
      const target = openAddress();
      const existing = get().tabs.find(
        (tab) =>
          tab.tabType === "object" &&
          sameTarget(tab.target, target) &&
          tab.objectType === objectType &&
          tab.schema === schema &&
          tab.identity === identity,
      );
      if (existing) {
        set({ activeTabId: existing.id });
        return existing.id;
      }
      const tab: ObjectTab = {
        id: `tab-${++lastTabNumber}`,
        schema,
        table: name,
        tabType: "object",
        target,
        page: 1,
        pageSize: get().defaultPageSize,
        loading: false,
        error: null,
        data: null,
        filterRules: [],
        sortRules: [],
        hiddenColumns: [],
        objectType,
        objectItem: item,
        identity,
      };
      set((state) => ({ tabs: [...state.tabs, tab], activeTabId: tab.id }));
      return tab.id;
    },
    setRequestedView: (view) => set({ requestedView: view }),
    setSelectedObjectType: (key) => set({ selectedObjectType: key }),
    setHypertablesAvailable: (available) => set({ hypertablesAvailable: available }),
    setObjectSearchOpen: (open) => set({ objectSearchOpen: open }),
    setTabQuery: (id, query) => patchQuery(id, { query }),
    markQuerySaved: (id, text) => patchQuery(id, { savedText: text }),
    startRun: (id, runId) => patchQuery(id, { runId, loading: true }),
    setQueryResult: (id, data, multi) => patchQuery(id, { data, multi, loading: false, error: null, runId: null }),
    endTabLoading: (id) => patch(id, { loading: false }),
    endRun: (id, runId) =>
      set((state) => ({
        tabs: state.tabs.map((tab) =>
          tab.id === id && tab.tabType === "query" && tab.runId === runId ? { ...tab, runId: null, loading: false } : tab,
        ),
      })),
    reset: () => set({ ...INITIAL }),
  };
});

/** What every new tab starts with: a new id, no page shown, no rules. */
function newTabBase(target: ChangeTarget, schema: string, table: string, pageSize: number, loading: boolean): TabBase {
  return {
    id: `tab-${++lastTabNumber}`,
    schema,
    table,
    target,
    page: 1,
    pageSize,
    loading,
    error: null,
    data: null,
    filterRules: [],
    sortRules: [],
    hiddenColumns: [],
  };
}

/** "Query" for the first open query tab of a connection and database, then "Query {n}" with n one more than those open. */
export const queryTabTitle = (openQueryTabs: number) => (openQueryTabs === 0 ? "Query" : `Query ${openQueryTabs + 1}`);

/** Whether a tab belongs to the connection and database open now. */
export const tabIsOn = (tab: Tab, target: ChangeTarget | null) => sameTarget(tab.target, target);

/** The tab of that id while it is still open on that target. */
export const tabOn = (id: string, target: ChangeTarget): Tab | undefined => {
  const tab = tabStore.getState().tabs.find((t) => t.id === id);
  return tab && sameTarget(tab.target, target) ? tab : undefined;
};

/** Whether closing the query tab would lose text: its editor holds text, and not the text last saved. */
export const hasUnsavedText = (tab: QueryTab, text: string) => text.trim() !== "" && text !== tab.savedText;

/**
 * The active tab once the open connection and database change from `from` to `to`: the one
 * left is remembered as active there, and `to` shows the tab it last showed, else its last tab.
 */
export function activeAfterSwitch(
  state: Pick<TabState, "tabs" | "activeTabId" | "lastActive">,
  from: ChangeTarget | null,
  to: ChangeTarget | null,
): Pick<TabState, "activeTabId" | "lastActive"> {
  const lastActive = { ...state.lastActive };
  if (from && state.activeTabId !== null) lastActive[targetKey(from)] = state.activeTabId;
  if (!to) return { activeTabId: null, lastActive };
  const key = targetKey(to);
  const mine = state.tabs.filter((tab) => sameTarget(tab.target, to));
  const shown = mine.find((tab) => tab.id === lastActive[key]) ?? mine.at(-1);
  delete lastActive[key];
  return { activeTabId: shown?.id ?? null, lastActive };
}

/** The open connection and database without their generation, as tabs keep them. */
function openAddress(): ChangeTarget {
  const target = workspaceStore.getState().target;
  if (!target) throw new NoOpenConnectionError();
  return { connectionId: target.connectionId, database: target.database };
}

// The tabs follow the connection and database open now; a database switch on the same
// connection is a change as well, a new generation of the same one is not.
workspaceStore.subscribe((state, previous) => {
  const from = previous.target;
  const to = state.target;
  if (from === to || (from && to && sameTarget(from, to))) return;
  tabStore.setState((tabs) => activeAfterSwitch(tabs, from, to));
});

// Open tabs keep their size; only tabs opened afterwards take a new setting.
settingsStore.subscribe((state) => {
  const size = state.settings?.table_page_size ?? 0;
  if (size > 0 && size !== tabStore.getState().defaultPageSize) tabStore.getState().setDefaultPageSize(size);
});
