import { beforeEach, describe, expect, it } from "vitest";
import type { QueryResult, Settings } from "../api/types";
import { installFakeBridge } from "../test/fakeBridge";
import { PG_SHOP, resetQueue } from "../test/queueRecords";
import { settingsStore } from "./settingsStore";
import { DEFAULT_PAGE_SIZE, tabStore } from "./tabStore";

const store = () => tabStore.getState();
const ids = () => store().tabs.map((t) => t.id);
const result = { columns: [], rows: [], total_rows: 0, page: 1, page_size: 50, execution_time_ms: 1 } as QueryResult;

beforeEach(() => {
  store().reset();
  store().setDefaultPageSize(DEFAULT_PAGE_SIZE);
  resetQueue(PG_SHOP);
});

describe("tab store", () => {
  it("opens a table once unless asked for a new tab, counting ids from 1 after a reset", () => {
    expect(store().openTab("public", "orders")).toBe("tab-1");
    store().openTab("public", "users");
    expect(store().openTab("public", "orders")).toBe("tab-1");
    expect(store().activeTabId).toBe("tab-1");
    expect(store().openTab("public", "orders", true)).toBe("tab-3");
    expect(store().tabs[0]).toMatchObject({ page: 1, pageSize: 50, loading: true, error: null, target: PG_SHOP });
    store().reset();
    expect(store().openTab("public", "orders")).toBe("tab-1");
  });

  it.each<[string, string, string[], string | null]>([
    ["the active tab", "tab-2", ["tab-1", "tab-3"], "tab-3"],
    ["another tab", "tab-1", ["tab-2", "tab-3"], "tab-2"],
  ])("closing %s leaves the last remaining one active", (_, closed, left, active) => {
    for (const t of ["a", "b", "c"]) store().openTab("public", t);
    store().setActiveTab("tab-2");
    store().closeTab(closed);
    expect(ids()).toEqual(left);
    expect(store().activeTabId).toBe(active);
  });

  it.each<[number, number, string[]]>([
    [0, 2, ["tab-2", "tab-3", "tab-1"]],
    [2, 0, ["tab-3", "tab-1", "tab-2"]],
    [1, 1, ["tab-1", "tab-2", "tab-3"]],
    [-1, 0, ["tab-1", "tab-2", "tab-3"]],
    [0, 3, ["tab-1", "tab-2", "tab-3"]],
  ])("reorderTab(%i, %i)", (from, to, order) => {
    for (const t of ["a", "b", "c"]) store().openTab("public", t);
    store().reorderTab(from, to);
    expect(ids()).toEqual(order);
  });

  it("closes every tab of a dropped table", () => {
    store().openTab("public", "orders");
    store().openTab("public", "users");
    store().openTab("public", "orders", true);
    store().closeTabsForTable("public", "orders");
    expect(ids()).toEqual(["tab-2"]);
    expect(store().activeTabId).toBe("tab-2");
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

  it("refreshTree lists all three at once and changes nothing when one fails", async () => {
    const sent = installFakeBridge({
      get_databases: () => ["shop"],
      get_schemas: () => ["public", "audit"],
      get_tables: (args) => [{ name: "t", schema: args.schema as string, table_type: "BASE TABLE" }],
    });
    store().setCurrentSchema("audit");
    await store().refreshTree("pg");
    expect(store()).toMatchObject({ databases: ["shop"], schemas: ["public", "audit"], tables: [{ schema: "audit" }] });
    expect(sent.map((c) => c.cmd).sort()).toEqual(["get_databases", "get_schemas", "get_tables"]);
    installFakeBridge({ get_databases: () => ["other"], get_schemas: () => [] });
    await store().refreshTree("pg", "public");
    expect(store().databases).toEqual(["shop"]);
  });
});
