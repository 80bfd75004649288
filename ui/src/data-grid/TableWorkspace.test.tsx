import { act, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { CellValue, ColumnInfo, FilterRule, QueryResult, SortRule } from "../api/types";
import { catalogStore } from "../stores/catalogStore";
import { changesStore } from "../stores/changesStore";
import { tabStore, type TableTab } from "../stores/tabStore";
import { installFakeBridge, type FakeHandler, type SentCommand } from "../test/fakeBridge";
import { column, pk, PG_SHOP, resetQueue, resetWorkspace, SQLITE_DEMO, openWorkspace } from "../test/queueRecords";
import { connection } from "../test/records";
import { expectMenuSteps } from "../test/menuSteps";
import { selectionStore } from "./selectionStore";
import { TableWorkspace } from "./TableWorkspace";
import { workspaceStore } from "../stores/workspaceStore";

// A table of 120 rows: code (key), name, stock; sorted by code as the sorts ask.
const ITEMS: ColumnInfo[] = [
  pk("code", { data_type: "text" }),
  column("name", { data_type: "text", is_nullable: true }),
  column("stock", { data_type: "integer", is_nullable: false }),
];
const itemRows: CellValue[][] = Array.from({ length: 120 }, (_, i) => [
  `c${String(i + 1).padStart(3, "0")}`,
  `item ${i + 1}`,
  i,
]);

function page(columns: ColumnInfo[], rows: CellValue[][], args: Record<string, unknown>): QueryResult {
  const size = (args.pageSize as number) ?? 50;
  const number = (args.page as number) ?? 1;
  let all = rows;
  const filters = (args.filters as FilterRule[] | null) ?? [];
  for (const f of filters) {
    const index = columns.findIndex((c) => c.name === f.column);
    all = all.filter((r) => String(r[index]).includes(f.value));
  }
  const sorts = (args.sorts as SortRule[] | null) ?? [];
  if (sorts[0]?.order === "desc") all = [...all].reverse();
  return {
    columns,
    rows: all.slice((number - 1) * size, number * size),
    total_rows: all.length,
    page: number,
    page_size: size,
    execution_time_ms: 1,
  };
}

// Upper bounds for a loaded machine, where a page of rows in jsdom takes seconds; nothing is timed.
vi.setConfig({ testTimeout: 30_000 });
configure({ asyncUtilTimeout: 10_000 });

let sent: SentCommand[];
function serve(overrides: Record<string, FakeHandler> = {}) {
  sent = installFakeBridge({
    get_table_data: (args) => page(ITEMS, itemRows, args),
    get_enums: () => [],
    ...overrides,
  });
}
const dataRequests = () => sent.filter((c) => c.cmd === "get_table_data" && c.args.table === "items");

beforeEach(() => {
  tabStore.getState().reset();
  selectionStore.getState().clear();
  resetWorkspace(PG_SHOP);
  catalogStore.setState({
    connections: [
      connection({ id: "pg", name: "Shop", db_type: "postgresql" }),
      connection({ id: "demo", name: "Demo", db_type: "sqlite" }),
      connection({ id: "my", name: "Maria", db_type: "mariadb" }),
    ],
  });
});

const open = (table = "items") => act(() => void tabStore.getState().openTab("public", table));
const cell = (row: number, col: number) =>
  document.querySelector<HTMLElement>(`[data-row="${row}"][data-col="${col}"]`)!;
const range = () => document.querySelector(".grid-toolbar__range")!.textContent;
const rowBoxes = () => screen.queryAllByRole("checkbox", { name: /^Select row/ }) as HTMLInputElement[];

describe("table tab loading", () => {
  it("loads the active tab once and pages to the last rows", async () => {
    serve();
    render(<TableWorkspace />);
    open();
    await waitFor(() => expect(range()).toBe("1-50 of 120"));
    open();
    expect(dataRequests()).toHaveLength(1);
    fireEvent.click(screen.getByRole("button", { name: "Next page" }));
    fireEvent.click(await screen.findByRole("button", { name: "Next page" }));
    await waitFor(() => expect(range()).toBe("101-120 of 120"));
    expect(screen.getByText("3/3")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Next page" })).toBeDisabled();
    fireEvent.change(screen.getByRole("combobox", { name: "Page size" }), { target: { value: "200" } });
    await waitFor(() => expect(range()).toBe("1-120 of 120"));
    expect(dataRequests().map((c) => [c.args.page, c.args.pageSize])).toEqual([
      [1, 50],
      [2, 50],
      [3, 50],
      [1, 200],
    ]);
  });

  it("goes to the first and last page, and to a page typed in", async () => {
    serve();
    render(<TableWorkspace />);
    open();
    await waitFor(() => expect(range()).toBe("1-50 of 120"));
    expect(screen.getByRole("button", { name: "First page" })).toBeDisabled();
    fireEvent.click(screen.getByRole("button", { name: "Last page" }));
    await waitFor(() => expect(range()).toBe("101-120 of 120"));
    expect(screen.getByRole("button", { name: "Last page" })).toBeDisabled();
    fireEvent.click(screen.getByRole("button", { name: "First page" }));
    await waitFor(() => expect(range()).toBe("1-50 of 120"));
    const goTo = screen.getByRole("textbox", { name: "Go to page" });
    fireEvent.change(goTo, { target: { value: "2" } });
    fireEvent.keyDown(goTo, { key: "Enter" });
    await waitFor(() => expect(range()).toBe("51-100 of 120"));
    expect(goTo).toHaveValue("");
    // Past the last page it goes to the last; what is not a page number goes nowhere.
    fireEvent.change(goTo, { target: { value: "99" } });
    fireEvent.blur(goTo);
    await waitFor(() => expect(range()).toBe("101-120 of 120"));
    fireEvent.change(goTo, { target: { value: "two" } });
    fireEvent.keyDown(goTo, { key: "Enter" });
    await waitFor(() => expect(tabStore.getState().tabs[0]!.loading).toBe(false));
    expect(dataRequests().map((c) => c.args.page)).toEqual([1, 3, 1, 2, 3]);
  });

  it("counts a table once per filter set and refresh, and turns pages with the total it knows", async () => {
    let rows = itemRows;
    // As the backend answers: a page asked without its count has a null total.
    serve({
      get_table_data: (args) => {
        const result = page(ITEMS, rows, args);
        return args.countRows === false ? { ...result, total_rows: null } : result;
      },
    });
    render(<TableWorkspace />);
    open();
    await waitFor(() => expect(range()).toBe("1-50 of 120"));
    const counted = () => dataRequests().map((c) => c.args.countRows !== false);
    const settled = () => expect(tabStore.getState().tabs[0]!.loading).toBe(false);
    fireEvent.click(screen.getByRole("button", { name: "Next page" }));
    await waitFor(() => expect(range()).toBe("51-100 of 120"));
    expect(screen.getByText("2/3")).toBeInTheDocument();
    fireEvent.change(screen.getByRole("combobox", { name: "Page size" }), { target: { value: "100" } });
    await waitFor(() => expect(range()).toBe("1-100 of 120"));
    const id = tabStore.getState().tabs[0]!.id;
    act(() => tabStore.getState().setSortRules(id, [{ id: "s", column: "code", order: "desc" }]));
    await waitFor(() => expect(dataRequests()).toHaveLength(4));
    await waitFor(settled);
    expect(range()).toBe("1-100 of 120");
    expect(counted()).toEqual([true, false, false, false]);

    // New filters count again; so does Refresh, which sees rows that came meanwhile.
    act(() => tabStore.getState().setFilterRules(id, [{ id: "f", column: "code", operator: "contains", value: "c0" }]));
    await waitFor(() => expect(range()).toBe("1-99 of 99"));
    act(() => tabStore.getState().setFilterRules(id, []));
    await waitFor(() => expect(range()).toBe("1-100 of 120"));
    rows = [...itemRows, ["c121", "item 121", 121]];
    fireEvent.click(screen.getByRole("button", { name: "Next page" }));
    await waitFor(() => expect(range()).toBe("101-120 of 120"));
    fireEvent.click(screen.getByRole("button", { name: "Refresh table" }));
    await waitFor(() => expect(range()).toBe("101-121 of 121"));
    expect(counted()).toEqual([true, false, false, false, true, true, false, true]);
  });

  it("shows an empty table as 1-0 of 0 with both page buttons off", async () => {
    serve({ get_table_data: (args) => page(ITEMS, [], args) });
    render(<TableWorkspace />);
    open();
    expect(await screen.findByText("No rows in result set")).toBeInTheDocument();
    expect(range()).toBe("1-0 of 0");
    expect(screen.getByRole("button", { name: "Previous page" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Next page" })).toBeDisabled();
  });

  it("sorts by a created_at column after the first load, once", async () => {
    const columns = [column("id", { data_type: "integer" }), column("created_at", { data_type: "timestamp" })];
    serve({ get_table_data: (args) => page(columns, [[1, "2024-01-01 00:00:00"]], args) });
    render(<TableWorkspace />);
    open("events");
    await waitFor(() => expect(sent.filter((c) => c.cmd === "get_table_data")).toHaveLength(2));
    const second = sent.filter((c) => c.cmd === "get_table_data")[1]!;
    expect(second.args.sorts).toMatchObject([{ column: "created_at", order: "desc" }]);
    await waitFor(() => expect(tabStore.getState().tabs[0]!.loading).toBe(false));
    act(() => tabStore.getState().setSortRules(tabStore.getState().tabs[0]!.id, []));
    await waitFor(() => expect(sent.filter((c) => c.cmd === "get_table_data")).toHaveLength(3));
    await waitFor(() => expect(tabStore.getState().tabs[0]!.loading).toBe(false));
    expect(tabStore.getState().tabs[0]!.sortRules).toEqual([]);
  });

  it("sorts a big table by default only where an index serves the sort; else it opens unsorted", async () => {
    const columns = [column("id", { data_type: "integer" }), column("created_at", { data_type: "timestamp" })];
    const indexed: Record<string, string[]> = { logged: ["created_at", "id"], unindexed: ["id"] };
    serve({
      get_table_data: (args) => ({
        ...page(columns, [[1, "2024-01-01 00:00:00"]], args),
        total_rows: 2_000_000,
        ...(args.sortHints ? { sort_hints: { indexed_columns: indexed[args.table as string], estimated_rows: 2_000_000 } } : {}),
      }),
    });
    render(<TableWorkspace />);
    const asks = (table: string) => sent.filter((c) => c.cmd === "get_table_data" && c.args.table === table);
    const settled = () => expect(tabStore.getState().tabs.at(-1)!.loading).toBe(false);
    open("unindexed");
    await waitFor(settled);
    expect(tabStore.getState().tabs.at(-1)).toMatchObject({ smartSortApplied: true, sortRules: [] });
    expect(asks("unindexed").map((c) => [c.args.sortHints, c.args.sorts])).toEqual([[true, []]]);
    open("logged");
    await waitFor(() => expect(asks("logged")).toHaveLength(2));
    await waitFor(settled);
    expect(asks("logged").map((c) => c.args.sortHints)).toEqual([true, false]);
    expect(asks("logged")[1]!.args.sorts).toMatchObject([{ column: "created_at", order: "desc" }]);
  });

  it("drops a reply that arrives after the tab asked for another page", async () => {
    const waiting: ((value: QueryResult) => void)[] = [];
    serve({
      get_table_data: (args) =>
        args.page === 1 ? new Promise<QueryResult>((resolve) => waiting.push(resolve)) : page(ITEMS, itemRows, args),
    });
    render(<TableWorkspace />);
    open();
    await waitFor(() => expect(waiting).toHaveLength(1));
    const id = tabStore.getState().tabs[0]!.id;
    act(() => tabStore.getState().setPage(id, 2));
    // The tab still waits for its first reply: no second request meanwhile.
    expect(dataRequests()).toHaveLength(1);
    await act(async () => waiting[0]!(page(ITEMS, itemRows, { page: 1, pageSize: 50 })));
    await waitFor(() => expect(range()).toBe("51-100 of 120"));
    expect(tabStore.getState().tabs[0]!.data!.page).toBe(2);
  });

  // Pages held until answered by hand; while `stoppable`, cancel_query naming one's run rejects it
  // as the backend does, otherwise it stops nothing and says so.
  function heldPages() {
    const held = { stoppable: true, pages: new Map<string, { resolve: (value: QueryResult) => void; reject: (reason: string) => void }>() };
    serve({
      get_table_data: (args) =>
        new Promise<QueryResult>((resolve, reject) => held.pages.set(args.runId as string, { resolve, reject })),
      cancel_query: (args) => {
        const page = held.pages.get(args.runId as string);
        if (!page || !held.stoppable) throw "No active cancel handle for this connection";
        page.reject("Query cancelled");
        return null;
      },
    });
    return held;
  }
  const runIds = () => dataRequests().map((c) => c.args.runId as string);
  const cancelledRuns = () => sent.filter((c) => c.cmd === "cancel_query").map((c) => c.args.runId);

  it("offers Cancel while a page loads; the cancelled page shows the cancel's text", async () => {
    heldPages();
    render(<TableWorkspace />);
    open();
    await waitFor(() => expect(dataRequests()).toHaveLength(1));
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Query cancelled");
    expect(sent.filter((c) => c.cmd === "cancel_query").map((c) => c.args)).toEqual([
      { connectionId: "pg", runId: runIds()[0] },
    ]);
    expect(screen.queryByRole("button", { name: "Cancel" })).toBeNull();
    expect(dataRequests()).toHaveLength(1);
  });

  it("a new sort or filter cancels the page in flight, and only the newest ask's page lands", async () => {
    const held = heldPages();
    render(<TableWorkspace />);
    open();
    await waitFor(() => expect(dataRequests()).toHaveLength(1));
    const id = tabStore.getState().tabs[0]!.id;
    act(() => tabStore.getState().setSortRules(id, [{ id: "s", column: "code", order: "desc" }]));
    await waitFor(() => expect(dataRequests()).toHaveLength(2));
    expect(cancelledRuns()).toEqual([runIds()[0]]);
    expect(dataRequests()[1]!.args.sorts).toMatchObject([{ column: "code", order: "desc" }]);

    // A page the cancel does not stop ends with its rows, which do not land: its ask is stale.
    held.stoppable = false;
    act(() => tabStore.getState().setFilterRules(id, [{ id: "f", column: "code", operator: "contains", value: "c0" }]));
    await waitFor(() => expect(cancelledRuns()).toContain(runIds()[1]));
    expect(dataRequests()).toHaveLength(2);
    const sorted = dataRequests()[1]!.args;
    await act(async () => held.pages.get(runIds()[1]!)!.resolve(page(ITEMS, itemRows, sorted)));
    await waitFor(() => expect(dataRequests()).toHaveLength(3));
    expect(tabStore.getState().tabs[0]!.data).toBeNull();
    const filtered = dataRequests()[2]!.args;
    expect(filtered.filters).toMatchObject([{ column: "code", value: "c0" }]);
    await act(async () => held.pages.get(runIds()[2]!)!.resolve(page(ITEMS, itemRows, filtered)));
    await waitFor(() => expect(range()).toBe("1-50 of 99"));
  });

  it("keeps a page size picked while a page lands before the pick's change event", async () => {
    const waiting: ((value: QueryResult) => void)[] = [];
    serve({
      get_table_data: (args) =>
        args.page === 2 ? new Promise<QueryResult>((resolve) => waiting.push(resolve)) : page(ITEMS, itemRows, args),
    });
    render(<TableWorkspace />);
    open();
    await waitFor(() => expect(range()).toBe("1-50 of 120"));
    fireEvent.click(screen.getByRole("button", { name: "Next page" }));
    await waitFor(() => expect(waiting).toHaveLength(1));
    const size = screen.getByRole<HTMLSelectElement>("combobox", { name: "Page size" });
    // Picked while the second page is on its way; it lands and draws the toolbar again before
    // the pick's change event is handled.
    size.value = "100";
    await act(async () => waiting[0]!(page(ITEMS, itemRows, { page: 2, pageSize: 50 })));
    fireEvent.change(size);
    await waitFor(() => expect(range()).toBe("1-100 of 120"));
    expect(size).toHaveValue("100");
  });

  it("shows a failure above the toolbar and retries on refresh", async () => {
    let fail = true;
    serve({
      get_table_data: (args) => {
        if (fail) throw "relation does not exist";
        return page(ITEMS, itemRows, args);
      },
    });
    render(<TableWorkspace />);
    open();
    expect(await screen.findByRole("alert")).toHaveTextContent("relation does not exist");
    expect(dataRequests()).toHaveLength(1);
    fail = false;
    fireEvent.click(screen.getByRole("button", { name: "Refresh table" }));
    await waitFor(() => expect(range()).toBe("1-50 of 120"));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("commits a typed filter value 400 ms after the last key, once", async () => {
    serve();
    render(<TableWorkspace />);
    open();
    await waitFor(() => expect(range()).toBe("1-50 of 120"));
    fireEvent.click(screen.getByRole("button", { name: "Column filters" }));
    fireEvent.click(screen.getByRole("button", { name: "+ Add filter" }));
    await waitFor(() => expect(dataRequests()).toHaveLength(2));
    const field = screen.getByRole("textbox", { name: "Filter value" });
    for (const text of ["c1", "c11", "c119"]) fireEvent.change(field, { target: { value: text } });
    expect(dataRequests()).toHaveLength(2);
    await waitFor(() => expect(range()).toBe("1-1 of 1"), { timeout: 2000 });
    expect(dataRequests()).toHaveLength(3);
    expect(dataRequests()[2]!.args.filters).toMatchObject([{ column: "code", operator: "contains", value: "c119" }]);
  });

  it("a page answered after its connection was left lands nowhere; the kept tab asks again when it is back", async () => {
    const waiting: ((value: QueryResult) => void)[] = [];
    serve({
      get_table_data: (args) =>
        args.connectionId === "pg" && waiting.length === 0
          ? new Promise<QueryResult>((resolve) => waiting.push(resolve))
          : page(ITEMS, args.connectionId === "pg" ? itemRows : itemRows.slice(0, 3), args),
    });
    const first = render(<TableWorkspace />);
    open();
    await waitFor(() => expect(waiting).toHaveLength(1));
    const kept = tabStore.getState().tabs[0]!.id;
    first.unmount();
    act(() => openWorkspace(null));
    act(() => openWorkspace(SQLITE_DEMO));
    const second = render(<TableWorkspace />);
    open("page_views");
    await waitFor(() => expect(range()).toBe("1-3 of 3"));
    await act(async () => waiting[0]!(page(ITEMS, itemRows, { page: 1, pageSize: 50 })));
    expect(range()).toBe("1-3 of 3");
    expect(tabStore.getState().tabs.find((t) => t.id === kept)).toMatchObject({ data: null, loading: true });
    second.unmount();
    act(() => openWorkspace(null));
    act(() => openWorkspace(PG_SHOP));
    render(<TableWorkspace />);
    expect(tabStore.getState().activeTabId).toBe(kept);
    await waitFor(() => expect(range()).toBe("1-50 of 120"));
    expect(sent.filter((c) => c.cmd === "get_table_data").map((c) => c.args.connectionId)).toEqual(["pg", "demo", "pg"]);
  });

  it("neither shows nor loads tabs of another connection or database", async () => {
    serve();
    render(<TableWorkspace />);
    open();
    await waitFor(() => expect(range()).toBe("1-50 of 120"));
    act(() => openWorkspace(SQLITE_DEMO));
    expect(screen.queryByRole("tab")).toBeNull();
    act(() => openWorkspace({ ...PG_SHOP, database: "other" }));
    expect(screen.queryByRole("tab")).toBeNull();
    act(() => tabStore.getState().refreshTab(tabStore.getState().tabs[0]!.id));
    expect(dataRequests()).toHaveLength(1);
    act(() => openWorkspace(PG_SHOP));
    expect(screen.getByRole("tab", { name: /items/ })).toBeInTheDocument();
    await waitFor(() => expect(dataRequests()).toHaveLength(2));
  });
});

describe("closing tabs", () => {
  it("asks for the page's memory back once the closed tabs' grids are gone", async () => {
    let cellsAtRelease: number | undefined;
    serve({
      "plugin:webview|release_memory": () => {
        cellsAtRelease = document.querySelectorAll("[data-row]").length;
        return true;
      },
    });
    render(<TableWorkspace />);
    open();
    await waitFor(() => expect(range()).toBe("1-50 of 120"));
    act(() => void tabStore.getState().openTab("public", "other"));
    const releases = () => sent.filter(({ cmd }) => cmd === "plugin:webview|release_memory");
    expect(releases()).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Close items" }));
    fireEvent.click(screen.getByRole("button", { name: "Close other" }));
    await waitFor(() => expect(releases()).toHaveLength(1));
    expect(cellsAtRelease).toBe(0);
  });
});

describe("filter badge", () => {
  it("counts only the rules that filter: a value is given, or the operator takes none", async () => {
    serve();
    render(<TableWorkspace />);
    open();
    await waitFor(() => expect(range()).toBe("1-50 of 120"));
    const badge = () => screen.getByRole("button", { name: "Column filters" }).querySelector(".grid-toolbar__badge");
    const id = tabStore.getState().tabs[0]!.id;
    const rule = (fields: Partial<FilterRule>): FilterRule => ({ id: `${Math.random()}`, column: "name", operator: "contains", value: "", ...fields });
    act(() => tabStore.getState().setFilterRules(id, [rule({})]));
    expect(badge()).toBeNull();
    act(() => tabStore.getState().setFilterRules(id, [rule({}), rule({ operator: "null" }), rule({ value: "item" })]));
    expect(badge()).toHaveTextContent("2");
  });
});

describe("selection", () => {
  it("keys rows by locator: a page change drops them, a sort keeps the same row", async () => {
    serve();
    render(<TableWorkspace />);
    open();
    await waitFor(() => expect(range()).toBe("1-50 of 120"));
    fireEvent.click(rowBoxes()[0]!);
    fireEvent.click(rowBoxes()[1]!);
    expect(screen.getByText("2 selected")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Next page" }));
    await waitFor(() => expect(range()).toBe("51-100 of 120"));
    expect(rowBoxes().filter((b) => b.checked)).toEqual([]);
    expect(screen.queryByText(/selected$/)).toBeNull();
    expect(changesStore.getState().changesQueue).toEqual([]);

    // All rows on one page: sorted the other way, the selected row is still there.
    const id = tabStore.getState().tabs[0]!.id;
    act(() => tabStore.getState().setPageSize(id, 200));
    await waitFor(() => expect(range()).toBe("1-120 of 120"));
    fireEvent.click(rowBoxes()[0]!);
    act(() => tabStore.getState().setSortRules(id, [{ id: "s", column: "code", order: "desc" }]));
    await waitFor(() => expect(cell(0, 0)).toHaveTextContent("c120"));
    expect(selectionStore.getState().keys).toEqual(new Set(['{"code":"c001"}']));
    expect(screen.getByText("1 selected")).toBeInTheDocument();
    expect(rowBoxes()[0]!.checked).toBe(false);
  });

  it("stages one delete per selected row, with every column as old data", async () => {
    serve();
    render(<TableWorkspace />);
    open();
    await waitFor(() => expect(range()).toBe("1-50 of 120"));
    fireEvent.click(rowBoxes()[0]!);
    fireEvent.click(rowBoxes()[2]!);
    fireEvent.click(screen.getByRole("button", { name: "Actions" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Delete selected rows" }));
    expect(changesStore.getState().changesQueue.map((c) => [c.type, c.primaryKey, c.oldData, c.description])).toEqual([
      ["delete", { code: "c001" }, { code: "c001", name: "item 1", stock: 0 }, "Delete row from items"],
      ["delete", { code: "c003" }, { code: "c003", name: "item 3", stock: 2 }, "Delete row from items"],
    ]);
    expect(screen.queryByText(/selected$/)).toBeNull();
  });

  it("selects by position where rows have no locator, and clears that on new data", async () => {
    const columns = [column("a", { editable: false })];
    serve({ get_table_data: (args) => page(columns, [["x"], ["y"]], args) });
    catalogStore.setState({ connections: [connection({ id: "pg", db_type: "mariadb" })] });
    render(<TableWorkspace />);
    open("plain");
    await waitFor(() => expect(rowBoxes()).toHaveLength(2));
    fireEvent.click(rowBoxes()[1]!);
    expect(screen.getByText("1 selected")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Refresh table" }));
    await waitFor(() => expect(screen.queryByText("1 selected")).toBeNull());
  });
});

describe("editing", () => {
  async function openItems(dbType = "postgresql") {
    catalogStore.setState({ connections: [connection({ id: "pg", db_type: dbType })] });
    serve();
    render(<TableWorkspace />);
    open();
    await waitFor(() => expect(range()).toBe("1-50 of 120"));
  }
  const edit = (row: number, col: number) => {
    fireEvent.doubleClick(cell(row, col));
    return screen.queryByRole("textbox", { name: /^Edit / });
  };

  it("stages an update keyed by the row's key; a second edit of the cell replaces it", async () => {
    await openItems();
    fireEvent.change(edit(1, 1)!, { target: { value: "renamed" } });
    fireEvent.keyDown(screen.getByRole("textbox", { name: "Edit name" }), { key: "Enter" });
    fireEvent.change(edit(1, 1)!, { target: { value: "again" } });
    fireEvent.keyDown(screen.getByRole("textbox", { name: "Edit name" }), { key: "Enter" });
    expect(changesStore.getState().changesQueue.map((c) => [c.primaryKey, c.oldData, c.newData])).toEqual([
      [{ code: "c002" }, { code: "c002", name: "item 2", stock: 1 }, { name: "again" }],
    ]);
    expect(cell(1, 1)).toHaveTextContent("again");
    expect(cell(1, 1)).toHaveClass("grid-cell--pending");
  });

  // A row located by its position is updated only while it still holds the row the user saw,
  // so the update carries that row, as a delete does; the edited cell's old value among it.
  const LOOSE = [column("n", { data_type: "integer" }), column("a", { data_type: "text" })];
  it.each([
    ["a PostgreSQL row located by its ctid", "postgresql", LOOSE, [[1, "x", "(0,1)"], [2, "x", "(0,2)"]], { ctid: "(0,2)" }, { n: 2, a: "x" }],
    ["a SQLite row located by its rowid", "sqlite", LOOSE, [[1, "x", 1], [2, "x", 2]], { rowid: 2 }, { n: 2, a: "x" }],
    ["a row located by its key", "postgresql", ITEMS, [["c001", "item 1", 0], ["c002", "item 2", 1]], { code: "c002" }, { code: "c002", name: "item 2", stock: 1 }],
  ])("an edit of %s carries the row as seen", async (_, dbType, columns, rows, locator, seen) => {
    catalogStore.setState({ connections: [connection({ id: "pg", db_type: dbType })] });
    serve({ get_table_data: (args) => page(columns, rows, args) });
    render(<TableWorkspace />);
    open("loose");
    await waitFor(() => expect(rowBoxes()).toHaveLength(2));
    const name = columns[1]!.name;
    fireEvent.change(edit(1, 1)!, { target: { value: "renamed" } });
    fireEvent.keyDown(screen.getByRole("textbox", { name: `Edit ${name}` }), { key: "Enter" });
    expect(changesStore.getState().changesQueue.map((c) => [c.primaryKey, c.oldData, c.newData])).toEqual([
      [locator, seen, { [name]: "renamed" }],
    ]);
  });

  it("refuses NULL in a not-null number and stages nothing for an unchanged value", async () => {
    await openItems();
    const field = edit(0, 2)!;
    fireEvent.change(field, { target: { value: "" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(screen.getByRole("alert")).toHaveTextContent("This column cannot be NULL");
    fireEvent.change(field, { target: { value: "0" } });
    expect(screen.queryByRole("alert")).toBeNull();
    fireEvent.keyDown(field, { key: "Enter" });
    expect(changesStore.getState().changesQueue).toEqual([]);
  });

  it("the cell menu: Shift+F10 opens it on its first item; Down, Up, Home and End move and wrap; Enter runs; Escape closes it, back on the grid", async () => {
    await openItems();
    const grid = screen.getByRole("grid");
    act(() => grid.focus());
    fireEvent.keyDown(grid, { key: "ArrowRight" });
    fireEvent.keyDown(grid, { key: "F10", shiftKey: true });
    expectMenuSteps("Copy", [
      ["ArrowDown", "View Row"],
      ["End", "Delete rows"],
      ["ArrowDown", "Copy"],
      ["ArrowUp", "Delete rows"],
      ["Home", "Copy"],
      ["ArrowDown", "View Row"],
      ["ArrowDown", "Select Row"],
    ]);
    // Enter on a focused item is its click; the choice gives the keyboard back to the grid.
    fireEvent.click(document.activeElement!);
    expect(screen.queryByRole("menu")).toBeNull();
    expect(rowBoxes()[0]).toBeChecked();
    expect(document.activeElement).toBe(grid);
    fireEvent.keyDown(grid, { key: "ContextMenu" });
    expect(screen.getByRole("menu")).toBeInTheDocument();
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
    expect(document.activeElement).toBe(grid);
    expect(grid.getAttribute("aria-activedescendant")).toBe(cell(0, 1).id);
  });

  it("from the keyboard: a typed character opens the editor with it, F2 with the value, Delete stages the row's delete", async () => {
    await openItems();
    const grid = screen.getByRole("grid");
    act(() => grid.focus());
    fireEvent.keyDown(grid, { key: "ArrowRight" });
    fireEvent.keyDown(grid, { key: "x" });
    expect(screen.getByRole("textbox", { name: "Edit name" })).toHaveValue("x");
    // The caret after it, so that the next key goes on from there.
    expect((screen.getByRole("textbox", { name: "Edit name" }) as HTMLTextAreaElement).selectionStart).toBe(1);
    fireEvent.keyDown(screen.getByRole("textbox", { name: "Edit name" }), { key: "Enter" });
    expect(changesStore.getState().changesQueue.map((c) => c.newData)).toEqual([{ name: "x" }]);
    // A command key types nothing.
    fireEvent.keyDown(grid, { key: "a", ctrlKey: true });
    expect(screen.queryByRole("textbox", { name: /^Edit / })).toBeNull();
    fireEvent.keyDown(grid, { key: "ArrowDown" });
    fireEvent.keyDown(grid, { key: "F2" });
    expect(screen.getByRole("textbox", { name: "Edit name" })).toHaveValue("item 2");
    fireEvent.keyDown(screen.getByRole("textbox", { name: "Edit name" }), { key: "Escape" });

    fireEvent.keyDown(grid, { key: "Delete" });
    expect(changesStore.getState().changesQueue.map((c) => [c.type, c.primaryKey])).toEqual([
      ["update", { code: "c001" }],
      ["delete", { code: "c002" }],
    ]);
    expect(cell(1, 1).closest(".grid-row")).toHaveClass("grid-row--deleted");
    // With rows selected, Delete takes them, not the focused one.
    fireEvent.click(rowBoxes()[3]!);
    fireEvent.click(rowBoxes()[4]!);
    act(() => grid.focus());
    fireEvent.keyDown(grid, { key: "Delete" });
    expect(changesStore.getState().changesQueue.slice(2).map((c) => [c.type, c.primaryKey, c.batch])).toEqual([
      ["delete", { code: "c004" }, "ch-3"],
      ["delete", { code: "c005" }, "ch-3"],
    ]);
  });

  it("never opens an editor on a key column, a MariaDB table or a view", async () => {
    await openItems();
    expect(edit(0, 0)).toBeNull();
  });

  it.each(["mariadb", "mysql"])("a %s table has no editor and no Edit or Set NULL", async (db) => {
    await openItems(db);
    expect(edit(0, 1)).toBeNull();
    fireEvent.contextMenu(cell(0, 1));
    const menu = screen.getByRole("menu");
    expect(within(menu).queryByRole("menuitem", { name: "Edit" })).toBeNull();
    expect(within(menu).queryByRole("menuitem", { name: "Set NULL" })).toBeNull();
    expect(within(menu).getByRole("menuitem", { name: "Copy" })).toBeInTheDocument();
  });

  it("offers no Insert row and no editing on a view", async () => {
    serve();
    act(() => workspaceStore.getState().populate([], [], [{ name: "items", schema: "public", table_type: "VIEW" }]));
    render(<TableWorkspace />);
    open();
    await waitFor(() => expect(range()).toBe("1-50 of 120"));
    expect(screen.queryByRole("button", { name: "Insert row" })).toBeNull();
    expect(edit(0, 1)).toBeNull();
  });

  it("inserts a row of defaults; edits and Set NULL set only that row's members", async () => {
    await openItems();
    fireEvent.click(screen.getByRole("button", { name: "Insert row" }));
    const [entry] = changesStore.getState().changesQueue;
    expect(entry).toMatchObject({ type: "insert", newData: {}, description: "Insert row into items" });
    expect(cell(0, 1)).toHaveTextContent("auto");
    expect(cell(0, 1)).toHaveAttribute("title", "auto (default)");
    expect(cell(1, 0)).toHaveTextContent("c001");
    fireEvent.contextMenu(cell(0, 1));
    fireEvent.click(screen.getByRole("menuitem", { name: "Set NULL" }));
    fireEvent.change(edit(0, 2)!, { target: { value: "7" } });
    fireEvent.keyDown(screen.getByRole("textbox", { name: "Edit stock" }), { key: "Enter" });
    expect(changesStore.getState().changesQueue).toHaveLength(1);
    expect(changesStore.getState().changesQueue[0]!.newData).toEqual({ name: null, stock: "7" });
    expect(cell(0, 1)).toHaveTextContent("NULL");
  });

  it("Set NULL on a null cell does nothing", async () => {
    const columns = [pk("id"), column("note")];
    serve({ get_table_data: (args) => page(columns, [[1, null]], args) });
    render(<TableWorkspace />);
    open("notes");
    await waitFor(() => expect(cell(0, 1)).toHaveTextContent("NULL"));
    fireEvent.contextMenu(cell(0, 1));
    fireEvent.click(screen.getByRole("menuitem", { name: "Set NULL" }));
    expect(changesStore.getState().changesQueue).toEqual([]);
  });

  it("offers the enum's labels in a select", async () => {
    const columns = [pk("id"), column("mood", { data_type: "mood", is_nullable: false })];
    serve({
      get_table_data: (args) => page(columns, [[1, "sad"]], args),
      get_enums: () => [{ name: "mood", schema: "public", labels: ["sad", "ok", "happy"] }],
    });
    render(<TableWorkspace />);
    open("people");
    await waitFor(() => expect(cell(0, 1)).toHaveTextContent("sad"));
    await waitFor(() => expect(sent.some((c) => c.cmd === "get_enums")).toBe(true));
    await act(async () => {});
    fireEvent.doubleClick(cell(0, 1));
    const select = screen.getByRole("combobox", { name: "Edit mood" });
    expect([...(select as HTMLSelectElement).options].map((o) => o.text)).toEqual(["—", "sad", "ok", "happy"]);
    fireEvent.change(select, { target: { value: "happy" } });
    expect(changesStore.getState().changesQueue[0]!.newData).toEqual({ mood: "happy" });
  });

  it("after a database switch offers the new database's labels of an enum of the same name", async () => {
    const columns = [pk("id"), column("mood", { data_type: "mood", is_nullable: false })];
    let labels = ["sad", "ok", "happy"];
    serve({
      get_table_data: (args) => page(columns, [[1, "sad"]], args),
      get_enums: () => [{ name: "mood", schema: "public", labels }],
    });
    const enumAsks = () => sent.filter((c) => c.cmd === "get_enums").length;
    // Opens people in the database open now and reads the labels its editor offers.
    const offered = async (asksBefore: number) => {
      open("people");
      await waitFor(() => expect(cell(0, 1)).toHaveTextContent("sad"));
      await waitFor(() => expect(enumAsks()).toBe(asksBefore + 1));
      await act(async () => {});
      fireEvent.doubleClick(cell(0, 1));
      const select = screen.getByRole("combobox", { name: "Edit mood" }) as HTMLSelectElement;
      const texts = [...select.options].map((o) => o.text);
      fireEvent.keyDown(select, { key: "Escape" });
      return texts;
    };
    render(<TableWorkspace />);
    expect(await offered(0)).toEqual(["—", "sad", "ok", "happy"]);
    labels = ["sad", "glad"];
    act(() => void workspaceStore.getState().open("pg", "archive"));
    expect(await offered(1)).toEqual(["—", "sad", "glad"]);
  });

  it("stages 1 or 0 for a SQLite boolean", async () => {
    const columns = [pk("id"), column("done", { data_type: "BOOLEAN" })];
    resetQueue(SQLITE_DEMO);
    serve({ get_table_data: (args) => page(columns, [[1, 0]], args) });
    render(<TableWorkspace />);
    open("tasks");
    await waitFor(() => expect(cell(0, 1)).toHaveTextContent("0"));
    fireEvent.doubleClick(cell(0, 1));
    const select = screen.getByRole("combobox", { name: "Edit done" }) as HTMLSelectElement;
    expect(select.value).toBe("false");
    fireEvent.change(select, { target: { value: "true" } });
    fireEvent.keyDown(select, { key: "Enter" });
    expect(changesStore.getState().changesQueue[0]!.newData).toEqual({ done: 1 });
  });

  it("refuses a typo in a number cell in the editor and stages nothing", async () => {
    await openItems();
    const field = edit(0, 2)!;
    for (const typo of ["abc", "1.5", "12a"]) {
      fireEvent.change(field, { target: { value: typo } });
      fireEvent.keyDown(field, { key: "Enter" });
      expect(screen.getByRole("alert")).toHaveTextContent("Enter a whole number");
      fireEvent.keyDown(field, { key: "Tab" });
      expect(screen.getByRole("textbox", { name: "Edit stock" })).toBe(field);
    }
    expect(changesStore.getState().changesQueue).toEqual([]);
    fireEvent.change(field, { target: { value: "-3" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(changesStore.getState().changesQueue.map((c) => c.newData)).toEqual([{ stock: "-3" }]);
  });

  it("Tab commits and moves to the next cell, Shift+Tab to the previous one, in loaded and new rows", async () => {
    await openItems();
    fireEvent.change(edit(0, 1)!, { target: { value: "tabbed" } });
    fireEvent.keyDown(screen.getByRole("textbox", { name: "Edit name" }), { key: "Tab" });
    expect(changesStore.getState().changesQueue.map((c) => c.newData)).toEqual([{ name: "tabbed" }]);
    expect(screen.queryByRole("textbox", { name: /^Edit / })).toBeNull();
    expect(cell(0, 2)).toHaveClass("grid-cell--focused");
    expect(document.activeElement).toBe(screen.getByRole("grid"));

    fireEvent.click(screen.getByRole("button", { name: "Insert row" }));
    fireEvent.change(edit(0, 2)!, { target: { value: "9" } });
    fireEvent.keyDown(screen.getByRole("textbox", { name: "Edit stock" }), { key: "Tab", shiftKey: true });
    expect(changesStore.getState().changesQueue[1]!.newData).toEqual({ stock: "9" });
    expect(cell(0, 1)).toHaveClass("grid-cell--focused");
  });

  it("Escape cancels the edit and keeps the cell focused", async () => {
    await openItems();
    fireEvent.change(edit(2, 1)!, { target: { value: "dropped" } });
    fireEvent.keyDown(screen.getByRole("textbox", { name: "Edit name" }), { key: "Escape" });
    expect(screen.queryByRole("textbox", { name: /^Edit / })).toBeNull();
    expect(changesStore.getState().changesQueue).toEqual([]);
    expect(cell(2, 1)).toHaveClass("grid-cell--focused");
    expect(document.activeElement).toBe(screen.getByRole("grid"));
  });

  it("the boolean select stages on Enter or on leaving it; arrows alone and Escape stage nothing", async () => {
    const columns = [pk("code", { data_type: "text" }), column("done", { data_type: "boolean", is_nullable: true })];
    serve({ get_table_data: (args) => page(columns, [["a", false], ["b", true]], args) });
    render(<TableWorkspace />);
    open("tasks");
    await waitFor(() => expect(cell(0, 1)).toHaveTextContent("false"));
    const choose = (row: number, value: string) => {
      fireEvent.doubleClick(cell(row, 1));
      const select = screen.getByRole("combobox", { name: "Edit done" });
      fireEvent.change(select, { target: { value } });
      return select;
    };
    const queued = () => changesStore.getState().changesQueue.map((c) => [c.primaryKey, c.newData]);
    fireEvent.keyDown(choose(0, "true"), { key: "Escape" });
    expect(screen.queryByRole("combobox", { name: "Edit done" })).toBeNull();
    choose(0, "true");
    expect(queued()).toEqual([]);
    fireEvent.keyDown(screen.getByRole("combobox", { name: "Edit done" }), { key: "Enter" });
    expect(queued()).toEqual([[{ code: "a" }, { done: true }]]);
    fireEvent.blur(choose(1, ""));
    expect(queued()).toEqual([
      [{ code: "a" }, { done: true }],
      [{ code: "b" }, { done: null }],
    ]);
  });

  it("marks rows staged for deletion", async () => {
    await openItems();
    fireEvent.click(rowBoxes()[1]!);
    fireEvent.click(screen.getByRole("button", { name: "Actions" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Delete selected rows" }));
    expect(cell(1, 1).closest(".grid-row")).toHaveClass("grid-row--deleted");
    expect(cell(0, 1).closest(".grid-row")).not.toHaveClass("grid-row--deleted");
  });

  it("draws the edited row above the rows below it", async () => {
    await openItems();
    edit(3, 1);
    expect(screen.getByRole("textbox", { name: "Edit name" }).closest(".grid-row")).toHaveClass("grid-row--editing");
  });
});

describe("foreign keys and JSON", () => {
  const ORDERS = [
    pk("id"),
    column("customer_id", { data_type: "integer", is_fk: true, fk_ref: ["customers", "id"] }),
    column("meta", { data_type: "jsonb" }),
  ];
  const CUSTOMERS = [pk("id"), column("email")];

  // The graph of a schema holding orders, whose customer_id references `target`.
  const ordersGraph = (target: [string, string, string] | null) => ({
    tables: [
      {
        name: "orders",
        schema: "public",
        table_type: "BASE TABLE",
        columns: ORDERS.map((c) => ({ ...c, is_unique: c.is_pk, fk_ref: c.is_fk ? target : null })),
      },
    ],
    relationships: [],
  });

  function serveOrders(overrides: Record<string, FakeHandler> = {}) {
    serve({
      get_table_data: (args) =>
        args.table === "customers"
          ? page(CUSTOMERS, [[7, "ann@x.org"], [8, "bob@y.org"]], args)
          : page(ORDERS, [[1, 7, { a: 1, b: 2 }]], args),
      get_fk_preview: (args) => (args.value === "7" ? page(CUSTOMERS, [[7, "ann@x.org"]], {}) : page(CUSTOMERS, [], {})),
      get_schema_graph: () => ordersGraph(["public", "customers", "id"]),
      ...overrides,
    });
  }
  const optionRequests = () => sent.filter((c) => c.cmd === "get_table_data" && c.args.table === "customers");
  // Renders the orders tab and opens the preview of its first row's key: the popover titled `title`.
  async function previewFirstKey(title: string) {
    render(<TableWorkspace />);
    open("orders");
    await waitFor(() => expect(cell(0, 1)).toHaveTextContent("7"));
    fireEvent.click(within(cell(0, 1)).getByRole("button", { name: "Open FK reference" }));
    return screen.findByRole("dialog", { name: title });
  }
  const optionTexts = () => within(screen.getByRole("listbox")).getAllByRole("option").map((o) => o.textContent);

  it("previews the referenced row and opens its table filtered by the value", async () => {
    serveOrders();
    render(<TableWorkspace />);
    open("orders");
    await waitFor(() => expect(cell(0, 1)).toHaveTextContent("7"));
    expect(cell(0, 1)).toHaveAttribute("title", "FK → customers.id: 7");
    fireEvent.click(within(cell(0, 1)).getByRole("button", { name: "Open FK reference" }));
    const popover = await screen.findByRole("dialog", { name: "public.customers" });
    await waitFor(() => expect(popover).toHaveTextContent("ann@x.org"));
    expect(sent.find((c) => c.cmd === "get_fk_preview")!.args).toMatchObject({
      schema: "public",
      table: "customers",
      column: "id",
      value: "7",
    });
    fireEvent.click(within(popover).getByRole("button", { name: "Open" }));
    await waitFor(() => expect(tabStore.getState().tabs).toHaveLength(2));
    await waitFor(() =>
      expect(tabStore.getState().tabs[1]!.filterRules).toMatchObject([{ column: "id", operator: "contains", value: "7" }]),
    );
    expect((tabStore.getState().tabs[1] as TableTab).columnFilter).toBeUndefined();
  });

  // The orders grid with its customers read as options, the first key's editor open on them.
  async function openCustomerSearch() {
    serveOrders();
    render(<TableWorkspace />);
    open("orders");
    await waitFor(() => expect(cell(0, 1)).toHaveTextContent("7"));
    await waitFor(() => expect(sent.some((c) => c.cmd === "get_table_data" && c.args.table === "customers")).toBe(true));
    await act(async () => {});
    fireEvent.doubleClick(cell(0, 1));
    const search = screen.getByRole("textbox", { name: "Search foreign key options" });
    return search;
  }

  it("lists the referenced rows as options; Enter takes the first match", async () => {
    const search = await openCustomerSearch();
    expect(search).toHaveAttribute("placeholder", "Search customers…");
    fireEvent.change(search, { target: { value: "bob" } });
    expect(optionTexts()).toEqual(["NULL", "8bob@y.org"]);
    fireEvent.keyDown(search, { key: "Enter" });
    expect(changesStore.getState().changesQueue[0]!.newData).toEqual({ customer_id: "8" });
  });

  it("says why a typed key matching no option cannot be taken, and stages nothing", async () => {
    const search = await openCustomerSearch();
    fireEvent.change(search, { target: { value: "zzz" } });
    fireEvent.keyDown(search, { key: "Enter" });
    expect(screen.getByRole("listbox", { name: "Options for customer_id" })).toContainElement(screen.getByRole("alert"));
    expect(screen.getByRole("alert").textContent).not.toBe("");
    expect(search).toHaveAttribute("aria-invalid", "true");
    expect(changesStore.getState().changesQueue).toEqual([]);
  });

  it("reads the options from the referenced table's own schema, not from a same-named table of the tab's", async () => {
    serveOrders({
      get_schema_graph: () => ordersGraph(["crm", "customers", "id"]),
      get_table_data: (args) =>
        args.table !== "customers"
          ? page(ORDERS, [[1, 7, null]], args)
          : args.schema === "crm"
            ? page(CUSTOMERS, [[7, "ann@crm.org"]], args)
            : page(CUSTOMERS, [[7, "someone@public.org"]], args),
    });
    render(<TableWorkspace />);
    open("orders");
    await waitFor(() => expect(optionRequests()).toHaveLength(1));
    expect(optionRequests()[0]!.args).toMatchObject({
      schema: "crm",
      table: "customers",
      page: 1,
      pageSize: 50,
      countRows: false,
    });
    expect(sent.find((c) => c.cmd === "get_schema_graph")!.args).toMatchObject({ schema: "public" });
    await act(async () => {});
    fireEvent.doubleClick(cell(0, 1));
    await waitFor(() => expect(optionTexts()).toEqual(["NULL", "7ann@crm.org"]));
  });

  it("previews the referenced row in its own schema and opens that schema's table", async () => {
    serveOrders({
      get_schema_graph: () => ordersGraph(["crm", "customers", "id"]),
      get_fk_preview: (args) => page(CUSTOMERS, args.schema === "crm" ? [[7, "ann@crm.org"]] : [[7, "someone@public.org"]], {}),
    });
    const popover = await previewFirstKey("crm.customers");
    await waitFor(() => expect(popover).toHaveTextContent("ann@crm.org"));
    expect(sent.filter((c) => c.cmd === "get_fk_preview").map((c) => c.args.schema)).toEqual(["crm"]);
    fireEvent.click(within(popover).getByRole("button", { name: "Open" }));
    await waitFor(() => expect(tabStore.getState().tabs).toHaveLength(2));
    expect(tabStore.getState().tabs[1]).toMatchObject({ schema: "crm", table: "customers" });
  });

  it("previews in the grid's schema when the graph cannot tell, and says which table it read", async () => {
    serveOrders({
      get_schema_graph: () => {
        throw "permission denied";
      },
    });
    const popover = await previewFirstKey("public.customers");
    await waitFor(() => expect(popover).toHaveTextContent("ann@x.org"));
  });

  it.each<[string, FakeHandler]>([
    ["the graph does not confirm the key", () => ordersGraph(["crm", "clients", "id"])],
    ["the graph fails", () => {
      throw "permission denied for schema crm";
    }],
  ])("offers typed input when %s", async (_case, graph) => {
    serveOrders({ get_schema_graph: graph });
    render(<TableWorkspace />);
    open("orders");
    await waitFor(() => expect(sent.some((c) => c.cmd === "get_schema_graph")).toBe(true));
    await act(async () => {});
    fireEvent.doubleClick(cell(0, 1));
    expect(screen.queryByRole("textbox", { name: "Search foreign key options" })).toBeNull();
    expect(optionRequests()).toEqual([]);
  });

  it("reads MariaDB's options in the tab's database without asking for a graph", async () => {
    resetWorkspace({ connectionId: "my", database: "shop" });
    serveOrders();
    render(<TableWorkspace />);
    open("orders");
    await waitFor(() => expect(optionRequests()).toHaveLength(1));
    expect(optionRequests()[0]!.args).toMatchObject({ connectionId: "my", schema: "public", table: "customers" });
    expect(sent.some((c) => c.cmd === "get_schema_graph")).toBe(false);
  });

  it("summarises a jsonb object and opens it formatted", async () => {
    serveOrders();
    render(<TableWorkspace />);
    open("orders");
    await waitFor(() => expect(cell(0, 2)).toHaveTextContent("{ 2 keys }"));
    fireEvent.click(within(cell(0, 2)).getByRole("button"));
    const viewer = screen.getByRole("dialog", { name: "JSON" });
    expect(viewer.querySelector("pre")!.textContent).toBe('{\n  "a": 1,\n  "b": 2\n}');
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("keyboard", () => {
  it("moves focus with arrows and Tab, stopping at the last cell", async () => {
    const columns = [pk("code", { data_type: "text" }), column("a")];
    serve({ get_table_data: (args) => page(columns, [["k1", "x"], ["k2", "y"]], args) });
    render(<TableWorkspace />);
    open("two");
    await waitFor(() => expect(cell(1, 1)).toHaveTextContent("y"));
    fireEvent.click(cell(0, 0));
    const grid = screen.getByRole("grid");
    fireEvent.keyDown(grid, { key: "Tab" });
    fireEvent.keyDown(grid, { key: "Tab" });
    expect(cell(1, 0)).toHaveClass("grid-cell--focused");
    fireEvent.keyDown(grid, { key: "ArrowRight" });
    fireEvent.keyDown(grid, { key: "Tab" });
    expect(cell(1, 1)).toHaveClass("grid-cell--focused");
    fireEvent.keyDown(grid, { key: "Tab", shiftKey: true });
    fireEvent.keyDown(grid, { key: "Tab", shiftKey: true });
    expect(cell(0, 1)).toHaveClass("grid-cell--focused");
    fireEvent.keyDown(grid, { key: "Enter" });
    expect(screen.getByRole("textbox", { name: "Edit a" })).toHaveValue("x");
  });

  it("draws the columns in view of a 1,000-column page; the focused cell stays drawn as the keys move on", async () => {
    const columns = [pk("code", { data_type: "text" }), ...Array.from({ length: 999 }, (_, i) => column(`c${i + 1}`))];
    const rows = Array.from({ length: 50 }, (_, r) => columns.map((_, c) => (c === 0 ? `k${r}` : `r${r}c${c}`)));
    serve({ get_table_data: (args) => page(columns, rows, args) });
    render(<TableWorkspace />);
    open("wide");
    await waitFor(() => expect(cell(0, 1)).toHaveTextContent("r0c1"));
    const grid = screen.getByRole("grid");
    expect(grid).toHaveAttribute("aria-colcount", "1001");
    const drawnCells = () => document.querySelectorAll('[role="gridcell"]').length;
    const drawnHeaders = () => document.querySelectorAll(".grid-header__cell").length;
    expect(drawnHeaders()).toBeLessThan(20);
    expect(drawnCells()).toBeLessThan(20 * 50);
    fireEvent.click(cell(0, 1));
    for (let i = 0; i < 40; i++) fireEvent.keyDown(grid, { key: "ArrowRight" });
    expect(cell(0, 41)).toHaveClass("grid-cell--focused");
    expect(cell(0, 41)).toHaveTextContent("r0c41");
    expect(cell(0, 41)).toHaveAttribute("aria-colindex", "43");
    expect(grid.getAttribute("aria-activedescendant")).toBe(cell(0, 41).id);
    expect(drawnHeaders()).toBeLessThan(25);
  });

  it("makes the first cell active when the keyboard reaches the grid, and the last one when it comes back", async () => {
    const columns = [pk("code", { data_type: "text" }), column("a")];
    serve({ get_table_data: (args) => page(columns, [["k1", "x"], ["k2", "y"]], args) });
    render(<TableWorkspace />);
    open("two");
    await waitFor(() => expect(cell(1, 1)).toHaveTextContent("y"));
    const grid = screen.getByRole("grid");
    expect(grid).toHaveAttribute("aria-colcount", "3");
    act(() => grid.focus());
    expect(cell(0, 0)).toHaveClass("grid-cell--focused");
    expect(grid.getAttribute("aria-activedescendant")).toBe(cell(0, 0).id);
    expect(cell(0, 1)).toHaveAttribute("aria-colindex", "3");
    fireEvent.keyDown(grid, { key: "ArrowDown" });
    fireEvent.keyDown(grid, { key: "ArrowRight" });
    expect(grid.getAttribute("aria-activedescendant")).toBe(cell(1, 1).id);
    fireEvent.keyDown(grid, { key: "Escape" });
    expect(grid).not.toHaveAttribute("aria-activedescendant");
    act(() => grid.blur());
    act(() => grid.focus());
    expect(cell(1, 1)).toHaveClass("grid-cell--focused");
    fireEvent.keyDown(grid, { key: "F2" });
    expect(screen.getByRole("textbox", { name: "Edit a" })).toHaveValue("y");
  });

  it("shows each sort's direction in the header, the first also as aria-sort", async () => {
    const columns = [column("id", { data_type: "integer" }), column("created_at", { data_type: "timestamp" })];
    serve({ get_table_data: (args) => page(columns, [[1, "2024-01-01 00:00:00"]], args) });
    render(<TableWorkspace />);
    open("events");
    const header = (name: string) => screen.getByRole("columnheader", { name: new RegExp(`^${name}`) });
    await waitFor(() => expect(header("created_at")).toHaveAttribute("aria-sort", "descending"));
    expect(within(header("created_at")).getByLabelText("Sorted descending")).toHaveTextContent("↓");
    expect(header("id")).not.toHaveAttribute("aria-sort");
  });
});

describe("export to file", () => {
  it("opens the export dialog with the whole table, quoted for the engine", async () => {
    serve({
      "plugin:dialog|save": () => "/tmp/items.csv",
      export_query_to_file: () => ({ path: "/tmp/items.csv", rows_written: 120 }),
    });
    render(<TableWorkspace />);
    open();
    await waitFor(() => expect(range()).toBe("1-50 of 120"));
    fireEvent.click(screen.getByRole("button", { name: "Export" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Export all rows to file…" }));
    const dialog = screen.getByRole("dialog", { name: "Export all rows to file" });
    await act(async () => fireEvent.click(within(dialog).getByRole("button", { name: "Export" })));
    expect(sent.find((c) => c.cmd === "export_query_to_file")!.args).toMatchObject({
      sql: 'SELECT * FROM "public"."items"',
    });
  });
});
