import { beforeEach, describe, expect, it } from "vitest";
import type { QueryResult, Settings } from "../api/types";
import { PG_SHOP, openWorkspace, resetQueue } from "../test/queueRecords";
import { settingsStore } from "./settingsStore";
import { DEFAULT_PAGE_SIZE, hasUnsavedText, tabIsOn, tabStore, type QueryTab } from "./tabStore";
import { targetKey, workspaceStore } from "./workspaceStore";

const store = () => tabStore.getState();
const ids = () => store().tabs.map((t) => t.id);
const result = { columns: [], rows: [], total_rows: 0, page: 1, page_size: 50, execution_time_ms: 1 } as QueryResult;

beforeEach(() => {
  store().reset();
  store().setDefaultPageSize(DEFAULT_PAGE_SIZE);
  resetQueue(PG_SHOP);
});

describe("tab store", () => {
  it("opens a table once unless asked for a new tab, never giving an id twice, also after a reset", () => {
    const orders = store().openTab("public", "orders");
    const users = store().openTab("public", "users");
    expect(store().openTab("public", "orders")).toBe(orders);
    expect(store().activeTabId).toBe(orders);
    const again = store().openTab("public", "orders", true);
    expect([orders, users, again].map((id) => Number(id.slice(4)))).toEqual(
      [0, 1, 2].map((k) => Number(orders.slice(4)) + k),
    );
    expect(store().tabs[0]).toMatchObject({ page: 1, pageSize: 50, loading: true, error: null, target: PG_SHOP });
    store().reset();
    const after = store().openTab("public", "orders");
    expect([orders, users, again]).not.toContain(after);
  });

  it("opens nothing with no connection open", () => {
    openWorkspace(null);
    expect(() => store().openTab("public", "orders")).toThrow("No active connection");
    expect(() => store().openQueryTab()).toThrow("No active connection");
    expect(store().tabs).toEqual([]);
  });

  it.each<[string, number, number[], number | null]>([
    ["the active tab", 1, [0, 2], 2],
    ["another tab", 0, [1, 2], 1],
  ])("closing %s leaves the last remaining one active", (_, closed, left, active) => {
    const opened = ["a", "b", "c"].map((t) => store().openTab("public", t));
    store().setActiveTab(opened[1]!);
    store().closeTab(opened[closed]!);
    expect(ids()).toEqual(left.map((k) => opened[k]));
    expect(store().activeTabId).toBe(active === null ? null : opened[active]);
  });

  it.each<[number, number, number[]]>([
    [0, 2, [1, 2, 0]],
    [2, 0, [2, 0, 1]],
    [1, 1, [0, 1, 2]],
    [-1, 0, [0, 1, 2]],
    [0, 3, [0, 1, 2]],
  ])("reorderTab(%i, %i)", (from, to, order) => {
    const opened = ["a", "b", "c"].map((t) => store().openTab("public", t));
    store().reorderTab(from, to);
    expect(ids()).toEqual(order.map((k) => opened[k]));
  });

  it("closes every tab of a dropped table", () => {
    store().openTab("public", "orders");
    const users = store().openTab("public", "users");
    store().openTab("public", "orders", true);
    store().closeTabsForTable("public", "orders");
    expect(ids()).toEqual([users]);
    expect(store().activeTabId).toBe(users);
  });

  it("keeps each kind's own fields: a table tab asks anew on every reload, a query tab waits on its run", () => {
    const table = store().openTab("public", "orders");
    const query = store().openQueryTab();
    const tabOf = (id: string) => store().tabs.find((t) => t.id === id)!;
    expect(tabOf(table)).toMatchObject({ tabType: "table", pageAsk: 0, smartSortApplied: false });
    expect(tabOf(query)).toMatchObject({ tabType: "query", query: "", multi: null, runId: null, loading: false });
    store().refreshTab(table);
    store().setPage(table, 2);
    expect(tabOf(table)).toMatchObject({ pageAsk: 2 });
    store().setSmartSortApplied(query);
    store().setTabQuery(table, "SELECT 1");
    expect(tabOf(query)).not.toHaveProperty("smartSortApplied");
    expect(tabOf(table)).not.toHaveProperty("query");
    store().startRun(query, "run-1");
    store().endRun(query, "run-0");
    expect(tabOf(query)).toMatchObject({ runId: "run-1", loading: true });
    store().endRun(query, "run-1");
    expect(tabOf(query)).toMatchObject({ runId: null, loading: false });
  });

  it("sends every page change, rule change and refresh through loading, back to page 1 where rules change", () => {
    const id = store().openTab("public", "orders");
    store().setTabError(id, "boom");
    expect(store().tabs[0]).toMatchObject({ loading: false, error: "boom" });
    store().setPage(id, 3);
    expect(store().tabs[0]).toMatchObject({ page: 3, loading: true, error: null });
    store().setTabData(id, result);
    store().setPageSize(id, 200);
    expect(store().tabs[0]).toMatchObject({ page: 1, pageSize: 200, loading: true });
    store().setTabData(id, result);
    store().setPage(id, 2);
    store().setSortRules(id, [{ id: "s", column: "a", order: "asc" }]);
    expect(store().tabs[0]).toMatchObject({ page: 1, loading: true });
    store().toggleHiddenColumn(id, "a");
    store().toggleHiddenColumn(id, "b");
    store().toggleHiddenColumn(id, "a");
    expect(store().tabs[0]!.hiddenColumns).toEqual(["b"]);
  });

  it("takes a non-zero table_page_size for tabs opened afterwards", () => {
    const before = store().openTab("public", "a");
    settingsStore.setState({ settings: { table_page_size: 0 } as Settings });
    expect(store().defaultPageSize).toBe(50);
    settingsStore.setState({ settings: { table_page_size: 200 } as Settings });
    const after = store().openTab("public", "b");
    expect(store().tabs.map((t) => [t.id, t.pageSize])).toEqual([
      [before, 50],
      [after, 200],
    ]);
    settingsStore.setState({ settings: null });
  });
});

describe("form tabs", () => {
  const opening = (kind: "sequence" | "index", mode: "create" | "edit", name = "", schema?: string) => ({
    kind,
    mode,
    schema,
    name,
    title: `${mode} ${kind}`,
    description: `${mode} ${name}`,
    params: { schema: schema ?? "public", name, action: { op: "create" } },
  });

  it("focuses an open create form of the same kind instead of opening a second one", () => {
    const first = store().openFormTab(opening("sequence", "create"));
    store().openTab("public", "orders");
    expect(store().openFormTab(opening("sequence", "create"))).toBe(first);
    expect(store().activeTabId).toBe(first);
    expect(store().openFormTab(opening("index", "create"))).not.toBe(first);
  });

  it.each([
    ["another object", "b", "s", false],
    ["the same object", "a", "s", true],
    ["the same name in another schema", "a", "t", false],
  ])("an edit form of %s opens %s", (_, name, schema, same) => {
    const first = store().openFormTab(opening("sequence", "edit", "a", "s"));
    const second = store().openFormTab(opening("sequence", "edit", name, schema));
    expect(second === first).toBe(same);
  });

  it("keeps the form on the tab, titled, in the given schema, else the current one, else public", () => {
    const id = store().openFormTab(opening("sequence", "create", "", "sales"));
    expect(store().tabs.find((t) => t.id === id)).toMatchObject({
      tabType: "objectForm",
      schema: "sales",
      table: "create sequence",
      target: PG_SHOP,
      form: { kind: "sequence", mode: "create", title: "create sequence" },
    });
    store().reset();
    const plain = store().openFormTab(opening("index", "create"));
    expect(store().tabs.find((t) => t.id === plain)?.schema).toBe("public");
  });

  it("replaces a form's params, and only a form's", () => {
    const form = store().openFormTab(opening("sequence", "create"));
    const table = store().openTab("public", "orders");
    store().updateFormTabParams(form, { schema: "x", name: "n", action: { op: "alter" } });
    store().updateFormTabParams(table, { schema: "y" });
    const tabs = store().tabs;
    expect(tabs.find((t) => t.id === form)).toMatchObject({ form: { params: { schema: "x", name: "n", action: { op: "alter" } } } });
    expect(tabs.find((t) => t.id === table)).not.toHaveProperty("form");
  });
});

describe("tabs kept per connection and database", () => {
  const SQLITE = { connectionId: "demo", database: "main" };
  const PG_ARCHIVE = { connectionId: "pg", database: "archive" };
  const shown = () => {
    const open = workspaceStore.getState().target;
    return store()
      .tabs.filter((t) => tabIsOn(t, open))
      .map((t) => t.table);
  };

  it("keeps each one's tabs, texts and active tab through leaving, opening another and coming back", () => {
    const orders = store().openTab("public", "orders");
    const query = store().openQueryTab();
    store().setTabQuery(query, "SELECT * FROM orders -- draft");
    store().openTab("public", "users");
    store().setActiveTab(orders);

    openWorkspace(null);
    expect(store().activeTabId).toBeNull();
    openWorkspace(SQLITE);
    expect([shown(), store().activeTabId]).toEqual([[], null]);
    const views = store().openTab("main", "page_views");
    expect(store().openQueryTab()).not.toBe(query);
    expect(shown()).toEqual(["page_views", "Query"]);

    openWorkspace(null);
    openWorkspace(PG_SHOP);
    expect(shown()).toEqual(["orders", "Query", "users"]);
    expect(store().activeTabId).toBe(orders);
    expect(store().tabs.find((t) => t.id === query)).toMatchObject({ query: "SELECT * FROM orders -- draft" });
    // Another database of the same connection has tabs of its own.
    openWorkspace(PG_ARCHIVE);
    expect(shown()).toEqual([]);
    openWorkspace(SQLITE);
    expect(store().tabs.find((t) => t.id === store().activeTabId)?.tabType).toBe("query");
    store().setActiveTab(views);
    openWorkspace(PG_SHOP);
    expect(store().activeTabId).toBe(orders);
  });

  it("a new generation of the same connection and database keeps the active tab", () => {
    store().openTab("public", "orders");
    const users = store().openTab("public", "users");
    store().setActiveTab(users);
    openWorkspace(PG_SHOP);
    expect(store().activeTabId).toBe(users);
  });

  it("comes back to the last tab when the one last active is gone", () => {
    const orders = store().openTab("public", "orders");
    const users = store().openTab("public", "users");
    store().setActiveTab(orders);
    openWorkspace(SQLITE);
    expect(store().lastActive).toEqual({ [targetKey(PG_SHOP)]: orders });
    // A stale remembered tab (closed meanwhile) gives way to the last one of the connection.
    tabStore.setState((state) => ({ tabs: state.tabs.filter((t) => t.id !== orders) }));
    openWorkspace(PG_SHOP);
    expect(store().activeTabId).toBe(users);
    expect(store().lastActive).toEqual({});
  });

  it("shows, closes and drops only tabs of the open one; titles count its own query tabs", () => {
    const mine = store().openTab("public", "orders");
    store().openQueryTab();
    openWorkspace(PG_ARCHIVE);
    const other = store().openTab("public", "orders");
    const query = store().openQueryTab();
    expect(store().tabs.find((t) => t.id === query)?.table).toBe("Query");
    // A tab of a connection not open cannot be made active.
    store().setActiveTab(mine);
    expect(store().tabs.find((t) => t.id === store().activeTabId)?.target).toEqual(PG_ARCHIVE);
    // A committed drop on this database closes its own tab of the table only.
    store().closeTabsForTable("public", "orders");
    expect(store().tabs.map((t) => t.id)).toContain(mine);
    expect(store().tabs.map((t) => t.id)).not.toContain(other);
    expect(shown()).toEqual(["Query"]);
    // Closing the active tab hands over to the last one of this database, never to another's.
    store().closeTab(store().activeTabId!);
    expect(store().activeTabId).toBeNull();
    openWorkspace(PG_SHOP);
    expect(shown()).toEqual(["orders", "Query"]);
  });

  it("forgets every tab of a deleted connection, on each of its databases, and no other", () => {
    store().openTab("public", "orders");
    openWorkspace(PG_ARCHIVE);
    store().openQueryTab();
    openWorkspace(SQLITE);
    const views = store().openTab("main", "page_views");
    store().forgetConnection("pg");
    expect([ids(), store().activeTabId, store().lastActive]).toEqual([[views], views, {}]);
  });

  it.each<[string, boolean, string, string]>([
    ["blank text", false, "  \n", ""],
    ["text never saved", true, "SELECT 1", ""],
    ["the text last saved", false, "SELECT 1", "SELECT 1"],
    ["text changed since it was saved", true, "SELECT 2", "SELECT 1"],
  ])("%s: unsaved %s", (_, unsaved, text, saved) => {
    const id = store().openQueryTab();
    store().markQuerySaved(id, saved);
    expect(hasUnsavedText(store().tabs.find((t) => t.id === id) as QueryTab, text)).toBe(unsaved);
  });
});
