import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import type { ColumnInfo, QueryResult, TableInfo } from "../api/types";
import { catalogStore } from "../stores/catalogStore";
import { changesStore } from "../stores/changesStore";
import { tabStore } from "../stores/tabStore";
import { toastStore } from "../stores/toastStore";
import { installFakeBridge, type FakeHandler, type SentCommand } from "../test/fakeBridge";
import { installFakeClipboard } from "../test/fakeClipboard";
import { column, openWorkspace } from "../test/queueRecords";
import { connection } from "../test/records";
import { Explorer } from "./Explorer";
import { explorerStore } from "../workspace/explorerStore";
import { workspaceStore } from "../stores/workspaceStore";

const t = (name: string, schema = "public", table_type = "BASE TABLE"): TableInfo => ({ name, schema, table_type });
const col = (name: string, data_type: string, fields: Partial<ColumnInfo> = {}) => column(name, { data_type, ...fields });
const ordersColumns = [
  col("id", "integer", { is_pk: true }),
  col("user_id", "bigint", { is_fk: true, fk_ref: ["users", "id"] }),
  col("placed", "timestamp with time zone"),
];
const page = (rows: unknown[][], total = rows.length, columns = ordersColumns): QueryResult => ({
  columns,
  rows: rows as QueryResult["rows"],
  total_rows: total,
  page: 1,
  page_size: 1000,
  execution_time_ms: 1,
});

const SCHEMAS: Record<string, TableInfo[]> = {
  public: [t("orders"), t("customer_orders"), t("users"), t("active_users", "public", "VIEW")],
  sales: [t("invoices", "sales"), t("regions", "sales")],
};

function server(overrides: Record<string, FakeHandler> = {}) {
  return installFakeBridge({
    get_databases: () => ["shop", "archive"],
    get_schemas: () => ["public", "sales"],
    get_tables: ({ schema }) => SCHEMAS[schema as string] ?? [],
    get_table_data: () => page([]),
    get_table_columns: () => ordersColumns,
    ...overrides,
  });
}

function workspace(databases = ["shop", "archive"], schemas = ["public", "sales"]) {
  act(() => {
    workspaceStore.getState().populate(databases, schemas, [...SCHEMAS.public!, ...SCHEMAS.sales!]);
    workspaceStore.getState().setCurrentDatabase(databases[0] ?? null);
    workspaceStore.getState().setCurrentSchema("public");
  });
}

const show = () => render(<Explorer connectionId="c-1" />);
const listed = () =>
  [...document.querySelectorAll(".viewer-row")].map((row) => row.getAttribute("data-table"));
const toasts = () => toastStore.getState().notifications.map((n) => [n.type, n.message]);
const sentNamed = (sent: SentCommand[], cmd: string) => sent.filter((c) => c.cmd === cmd);
const row = (name: string) => document.querySelector<HTMLElement>(`.viewer-row[data-table="${name}"]`)!;

function choose(tableName: string, entry: string) {
  fireEvent.click(within(row(tableName)).getByRole("button", { name: "Table options" }));
  fireEvent.click(screen.getByRole("menuitem", { name: entry }));
}

beforeEach(() => {
  tabStore.getState().reset();
  changesStore.getState().reset();
  openWorkspace({ connectionId: "c-1", database: "shop" });
  explorerStore.getState().reset();
  toastStore.setState({ notifications: [] });
  catalogStore.setState({ connections: [connection({ id: "c-1" })] });
});

describe("explorer list", () => {
  it("shows public's tables; choosing sales shows sales' and Refresh keeps them", async () => {
    const sent = server();
    workspace();
    show();
    expect(listed()).toEqual(["orders", "customer_orders", "users", "active_users"]);
    expect(screen.getByLabelText("Select schema")).toHaveValue("public");
    expect(within(row("active_users")).getByText("View")).toBeInTheDocument();

    fireEvent.change(screen.getByLabelText("Select schema"), { target: { value: "sales" } });
    await waitFor(() => expect(listed()).toEqual(["invoices", "regions"]));
    expect(sentNamed(sent, "get_tables").map((c) => c.args.schema)).toEqual(["sales"]);

    fireEvent.click(screen.getByRole("button", { name: "Refresh" }));
    await waitFor(() => expect(screen.getByRole("button", { name: "Refresh" })).toHaveAttribute("title", "Refreshed"));
    expect(listed()).toEqual(["invoices", "regions"]);
    expect(sentNamed(sent, "get_tables").map((c) => c.args.schema)).toEqual(["sales", "sales"]);
  });

  it("lists a materialized view, marks a partitioned table and shows its partitions under it", () => {
    server();
    const kinds: TableInfo[] = [
      t("m_2020", "public", "BASE TABLE"),
      t("measurements", "public", "BASE TABLE"),
      t("totals", "public", "MATERIALIZED VIEW"),
    ];
    kinds[0]!.partition_of = { schema: "public", name: "measurements", bound: "FOR VALUES FROM ('2020-01-01') TO ('2021-01-01')" };
    kinds[1]!.partitioned = true;
    act(() => {
      workspaceStore.getState().populate(["shop"], ["public"], kinds);
      workspaceStore.getState().setCurrentSchema("public");
    });
    show();
    expect(listed()).toEqual(["measurements", "m_2020", "totals"]);
    expect(within(row("measurements")).getByText("Partitioned")).toHaveAttribute("title", "Partitioned table");
    expect(within(row("m_2020")).getByText("Partition")).toHaveAttribute(
      "title",
      "Partition of public.measurements FOR VALUES FROM ('2020-01-01') TO ('2021-01-01')",
    );
    expect(row("m_2020")).toHaveClass("viewer-row--partition");
    expect(row("measurements")).not.toHaveClass("viewer-row--partition");
    expect(within(row("totals")).getByText("Mat. View")).toHaveAttribute("title", "Materialized view");
    // The filter finds a partition alone; it is still marked as one.
    act(() => explorerStore.getState().setFilterText("2020"));
    expect(listed()).toEqual(["m_2020"]);
    expect(within(row("m_2020")).getByText("Partition")).toBeInTheDocument();
  });

  it("keeps a schema picked while a reply draws the picker again before the pick's change event", async () => {
    server();
    workspace();
    show();
    const picker = screen.getByLabelText<HTMLSelectElement>("Select schema");
    // Picked; a refresh of the lists lands before its change event is handled (its promise
    // settles between the event's listeners) and draws the picker with the schema of before.
    picker.value = "sales";
    act(() => workspaceStore.getState().populate(["shop", "archive"], ["public", "sales"], SCHEMAS.public!));
    fireEvent.change(picker);
    await waitFor(() => expect(listed()).toEqual(["invoices", "regions"]));
    expect(workspaceStore.getState().currentSchema).toBe("sales");
    expect(picker).toHaveValue("sales");
  });

  it("draws a bounded window of a schema of 10,000 tables, also while filtering", async () => {
    server();
    const many = Array.from({ length: 10_000 }, (_, i) => t(`table_${String(i).padStart(5, "0")}`));
    act(() => {
      workspaceStore.getState().populate(["shop"], ["public"], many);
      workspaceStore.getState().setCurrentSchema("public");
    });
    show();
    const drawn = () => document.querySelectorAll(".viewer-row").length;
    expect(drawn()).toBeGreaterThan(10);
    expect(drawn()).toBeLessThan(100);
    expect(listed()[0]).toBe("table_00000");

    fireEvent.click(screen.getByRole("button", { name: "Search Tables" }));
    fireEvent.change(screen.getByLabelText("Filter tables"), { target: { value: "table_01" } });
    // 1,000 names match; still only a window of them is drawn.
    expect(listed().slice(0, 2)).toEqual(["table_01000", "table_01001"]);
    expect(drawn()).toBeLessThan(100);
    fireEvent.change(screen.getByLabelText("Filter tables"), { target: { value: "table_0999" } });
    expect(listed()).toEqual(["table_09990", "table_09991", "table_09992", "table_09993", "table_09994",
      "table_09995", "table_09996", "table_09997", "table_09998", "table_09999"]);
    fireEvent.click(screen.getByRole("button", { name: "Clear filter" }));
    expect(listed()[0]).toBe("table_00000");
    expect(drawn()).toBeLessThan(100);
  });

  it("marks a failed Refresh and leaves the list", async () => {
    server({
      get_schemas: () => {
        throw "server closed the connection unexpectedly";
      },
    });
    workspace();
    show();
    fireEvent.click(screen.getByRole("button", { name: "Refresh" }));
    await waitFor(() => expect(screen.getByRole("button", { name: "Refresh" })).toHaveAttribute("title", "Refresh failed"));
    expect(listed()).toHaveLength(4);
    expect(toasts()).toEqual([]);
  });

  it.each([
    [["shop"], ["public"], null, null],
    [["shop", "archive"], ["public"], "Select database", null],
    [["shop"], ["public", "sales"], null, "Select schema"],
  ])("databases %j and schemas %j show pickers %s %s", (databases, schemas, database, schema) => {
    server();
    workspace(databases, schemas);
    show();
    expect(screen.queryByLabelText("Select database") && "Select database").toBe(database);
    expect(screen.queryByLabelText("Select schema") && "Select schema").toBe(schema);
    expect(document.querySelector(".viewer-pickers") !== null).toBe(database !== null || schema !== null);
  });

  it("puts the database and schema pickers side by side, nothing drawn between them", () => {
    server();
    act(() => workspaceStore.getState().populate(["shop", "archive"], ["public", "sales"], []));
    show();
    const pickers = screen.getByLabelText("Select schema").closest(".viewer-pickers")!;
    expect(pickers.textContent).not.toContain("|");
    expect(pickers.querySelectorAll("select")).toHaveLength(2);
  });

  it("while loading shows a disabled schema picker with Loading…, and Loading… for the list", () => {
    server();
    act(() => {
      workspaceStore.getState().populate(["shop"], ["public"], []);
      workspaceStore.getState().setSchemaTreeLoading(true);
    });
    show();
    expect(screen.getByLabelText("Select schema")).toBeDisabled();
    expect(screen.getByLabelText("Select schema")).toHaveDisplayValue("Loading…");
    expect(screen.getByRole("status")).toHaveTextContent("Loading…");
    act(() => workspaceStore.getState().setSchemaTreeLoading(false));
    expect(screen.getByRole("status")).toHaveTextContent("No tables");
  });

  it.each([
    ["ORD", ["orders", "customer_orders"]],
    ["  ord  ", ["orders", "customer_orders"]],
    ["users", ["users", "active_users"]],
    ["zzz", []],
  ])("the filter %j keeps %j", (filter, names) => {
    server();
    workspace();
    show();
    fireEvent.click(screen.getByRole("button", { name: "Search Tables" }));
    fireEvent.change(screen.getByPlaceholderText("Filter tables…"), { target: { value: filter } });
    expect(listed()).toEqual(names);
    // Hiding the filter clears it.
    fireEvent.click(screen.getByRole("button", { name: "Search Tables" }));
    expect(screen.queryByPlaceholderText("Filter tables…")).toBeNull();
    expect(listed()).toHaveLength(4);
  });

  it("a row click opens the table's tab; Open in new tab always opens another", () => {
    server();
    workspace();
    show();
    fireEvent.click(within(row("orders")).getByRole("button", { name: "orders" }));
    fireEvent.click(within(row("orders")).getByRole("button", { name: "orders" }));
    expect(tabStore.getState().tabs).toHaveLength(1);
    choose("orders", "Open in new tab");
    expect(tabStore.getState().tabs).toHaveLength(2);
  });

  it("expanding reads the columns once, without counting rows; they show key icons, short types and tooltips", async () => {
    const sent = server();
    workspace();
    show();
    fireEvent.click(within(row("orders")).getByRole("button", { name: "Expand" }));
    await waitFor(() => expect(row("orders").querySelectorAll(".viewer-column")).toHaveLength(3));
    const lines = [...row("orders").querySelectorAll(".viewer-column")].map((li) => [
      li.querySelector("svg")?.getAttribute("aria-label") ?? null,
      li.textContent,
      li.getAttribute("title"),
    ]);
    expect(lines).toEqual([
      ["Primary key", "idint", "integer"],
      ["Foreign key", "user_idint8", "bigint → users.id"],
      [null, "placedtimestamptz", "timestamp with time zone"],
    ]);
    fireEvent.click(within(row("orders")).getByRole("button", { name: "Collapse" }));
    fireEvent.click(within(row("orders")).getByRole("button", { name: "Expand" }));
    expect(sentNamed(sent, "get_table_columns").map((c) => [c.args.schema, c.args.table])).toEqual([["public", "orders"]]);
    expect(sentNamed(sent, "get_table_data")).toEqual([]);
  });

  it("a database switch forgets the columns and the expanded rows of the database before", async () => {
    const sent = server({
      get_table_columns: () => (workspaceStore.getState().target?.database === "shop" ? ordersColumns : [col("other", "text")]),
    });
    workspace();
    show();
    fireEvent.click(within(row("orders")).getByRole("button", { name: "Expand" }));
    await waitFor(() => expect(row("orders").querySelectorAll(".viewer-column")).toHaveLength(3));
    act(() => void workspaceStore.getState().open("c-1", "archive"));
    expect(within(row("orders")).getByRole("button", { name: "Expand" })).toBeInTheDocument();
    fireEvent.click(within(row("orders")).getByRole("button", { name: "Expand" }));
    await waitFor(() => expect(row("orders").querySelectorAll(".viewer-column")).toHaveLength(1));
    expect(row("orders").textContent).toContain("other");
    expect(sentNamed(sent, "get_table_columns")).toHaveLength(2);
  });
});

describe("table menu", () => {
  const FORMS = ["Create Index…", "Create Constraint…"];
  it.each([
    ["postgresql", ["Dependencies"], [...FORMS, "Edit Table…", "VACUUM", "ANALYZE", "REINDEX"]],
    ["sqlite", [], [...FORMS, "Edit Table…"]],
    ["mariadb", [], FORMS],
  ])("lists the entries in order with the dangerous ones marked (%s)", (db_type, inspection, forms) => {
    catalogStore.setState({ connections: [connection({ id: "c-1", db_type })] });
    server();
    workspace();
    show();
    fireEvent.click(within(row("orders")).getByRole("button", { name: "Table options" }));
    const items = screen.getAllByRole("menuitem");
    expect(items.map((i) => i.textContent)).toEqual([
      "Open in new tab",
      "Copy table schema",
      ...inspection,
      "Export data (CSV)",
      "Export data (JSON)",
      "Export data (SQL)",
      "Export data (Markdown)",
      "Export data (Excel)",
      "Import data (CSV/JSON)",
      ...forms,
      "Empty Table",
      "Delete Table",
    ]);
    expect(items.filter((i) => i.classList.contains("menu__item--danger")).map((i) => i.textContent)).toEqual([
      ...(db_type === "postgresql" ? ["REINDEX"] : []),
      "Empty Table",
      "Delete Table",
    ]);
    // The maintenance entries stand apart behind a divider.
    expect(screen.getByRole("menu").querySelectorAll(".menu__separator")).toHaveLength(db_type === "postgresql" ? 1 : 0);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it.each([
    [2500, 1000, "Exported 1000 rows as CSV (first 1000 of 2500)"],
    [1, 1, "Exported 1 row as CSV"],
  ])("exports the first page of a %i-row table", async (total, count, message) => {
    const rows = Array.from({ length: count }, (_, i) => [i, i, "2026-01-01T00:00:00Z"]);
    const sent = server({
      get_table_data: () => page(rows, total),
      "plugin:dialog|save": () => "/tmp/public.orders.csv",
      "plugin:fs|write_file": () => null,
    });
    workspace();
    show();
    choose("orders", "Export data (CSV)");
    await waitFor(() => expect(toasts()).toEqual([["success", message]]));
    expect(sentNamed(sent, "get_table_data")[0]!.args).toMatchObject({ schema: "public", table: "orders", page: 1, pageSize: 1000 });
    expect(sentNamed(sent, "plugin:dialog|save")[0]!.args).toMatchObject({ defaultPath: "public.orders.csv" });
    const written = atob(sentNamed(sent, "plugin:fs|write_file")[0]!.args.contents as string);
    expect(written.trimEnd().split("\n")).toHaveLength(count + 1);
  });

  it.each([
    ["an empty table", () => page([], 0), ["info", "Nothing to export"]],
    [
      "a failed read",
      () => {
        throw 'permission denied for table "orders"';
      },
      ["error", 'Export failed: permission denied for table "orders"'],
    ],
  ])("reports %s", async (_case, reply, toast) => {
    server({ get_table_data: reply });
    workspace();
    show();
    choose("orders", "Export data (JSON)");
    await waitFor(() => expect(toasts()).toEqual([toast]));
  });

  it("copies the table's DDL, and says why when it cannot", async () => {
    const clipboard = installFakeClipboard("old");
    let fail = false;
    server({
      get_table_ddl: () => {
        if (fail) throw "pg_dump not found. Install PostgreSQL client tools or use the bundled tools to copy table schema.";
        return "CREATE TABLE public.orders (id integer);";
      },
    });
    workspace();
    show();
    choose("orders", "Copy table schema");
    await waitFor(() => expect(clipboard.text).toBe("CREATE TABLE public.orders (id integer);"));
    expect(toasts()).toEqual([]);
    fail = true;
    choose("orders", "Copy table schema");
    await waitFor(() =>
      expect(toasts()).toEqual([
        ["error", "pg_dump not found. Install PostgreSQL client tools or use the bundled tools to copy table schema."],
      ]),
    );
  });

  it("opens the index and constraint forms for the table, and the table form with its columns", async () => {
    server();
    workspace();
    show();
    choose("orders", "Create Index…");
    choose("orders", "Create Constraint…");
    choose("orders", "Edit Table…");
    await waitFor(() => expect(tabStore.getState().tabs).toHaveLength(3));
    const forms = tabStore.getState().tabs.map((tab) => (tab.tabType === "objectForm" ? tab.form : null));
    expect(forms[0]).toMatchObject({
      kind: "index",
      mode: "create",
      title: "Create Index",
      description: "Create index on public.orders",
      params: { schema: "public", table: "orders", name: "", action: { op: "create", unique: false, method: "", columns: [], predicate: null } },
    });
    expect(forms[1]).toMatchObject({
      kind: "constraint",
      title: "Create Constraint",
      description: "Create constraint on public.orders",
      params: { schema: "public", table: "orders", name: "", action: { op: "check", expression: "" } },
    });
    const found = [
      { name: "id", type: "integer", nullable: true, default: null, is_pk: true },
      { name: "user_id", type: "bigint", nullable: true, default: null, is_pk: false },
      { name: "placed", type: "timestamp with time zone", nullable: true, default: null, is_pk: false },
    ];
    expect(forms[2]).toMatchObject({
      kind: "table",
      mode: "edit",
      title: "Edit Table",
      description: "Edit public.orders",
      params: { schema: "public", name: "orders", action: { op: "edit", old_columns: found } },
    });
    // The column that holds a key is marked so.
    const rows = (forms[2]!.params.action as { columns: Record<string, unknown>[] }).columns;
    expect(rows.map(({ id: _id, ...rest }) => rest)).toEqual([found[0], { ...found[1], fk: true }, found[2]]);
  });

  it.each([
    ["postgresql", true],
    ["sqlite", true],
    ["mysql", false],
  ])("offers Create Table between Refresh and Search Tables on %s: %s", (db_type, offered) => {
    catalogStore.setState({ connections: [connection({ id: "c-1", db_type })] });
    server();
    workspace();
    show();
    const tools = [...document.querySelectorAll(".viewer-explorer__header button")].map((b) => b.getAttribute("aria-label"));
    expect(tools).toEqual(["Edit Connection", "Refresh", ...(offered ? ["Create Table"] : []), "Search Tables"]);
    if (!offered) return;
    act(() => workspaceStore.getState().setCurrentSchema("sales"));
    fireEvent.click(screen.getByRole("button", { name: "Create Table" }));
    const tab = tabStore.getState().tabs[0]!;
    expect(tab).toMatchObject({
      tabType: "objectForm",
      schema: "sales",
      form: { kind: "table", mode: "create", title: "Create Table", description: "Create Table", params: { schema: "sales", name: "", action: { op: "create", columns: [] } } },
    });
  });

  it("Import loads the columns of a row never expanded, then opens the dialog with them", async () => {
    const sent = server();
    workspace();
    show();
    choose("orders", "Import data (CSV/JSON)");
    expect(await screen.findByRole("dialog")).toBeInTheDocument();
    expect(sentNamed(sent, "get_table_columns")).toHaveLength(1);
    expect(workspaceStore.getState().columns["public.orders"]?.map((c) => c.name)).toEqual(["id", "user_id", "placed"]);
  });

  it.each([
    [
      "Empty Table",
      "Empty Table: orders",
      'Are you sure you want to delete ALL rows from "public"."orders"? This action cannot be undone.',
      { type: "empty_table", description: "Empty Table: public.orders" },
    ],
    [
      "Delete Table",
      "Delete Table: orders",
      'Are you sure you want to permanently delete "public"."orders"? All data will be lost.',
      { type: "drop_table", description: "Drop Table: public.orders" },
    ],
  ])("%s asks in the danger colour, then stages on the open connection and database", async (entry, title, message, staged) => {
    server();
    workspace();
    show();
    choose("orders", entry);
    // A drop first asks what depends on the table (here nothing: the lookup fails).
    const dialog = await screen.findByRole("dialog", { name: title });
    expect(dialog).toHaveTextContent(message);
    fireEvent.click(within(dialog).getByRole("button", { name: "Cancel" }));
    expect(changesStore.getState().changesQueue).toEqual([]);

    choose("orders", entry);
    const confirm = within(await screen.findByRole("dialog")).getByRole("button", { name: entry });
    expect(confirm).toHaveClass("btn--danger");
    // A second Enter must not destroy anything: the focus starts on Cancel.
    expect(document.activeElement).toBe(within(screen.getByRole("dialog")).getByRole("button", { name: "Cancel" }));
    fireEvent.click(confirm);
    expect(changesStore.getState().changesQueue).toEqual([
      expect.objectContaining({ ...staged, schema: "public", table: "orders", connectionId: "c-1", database: "shop", status: "pending" }),
    ]);
  });
});

describe("explorer keyboard", () => {
  const tabStops = () =>
    [...document.querySelectorAll<HTMLElement>(".viewer-tables button")].filter((b) => b.tabIndex >= 0);
  const item = (name: string) => within(row(name)).getByRole("button", { name: new RegExp(`^${name}`) });

  it("is one Tab stop; arrows move, Enter opens, ArrowRight shows columns, Shift+F10 opens the menu", async () => {
    server({ get_table_columns: () => ordersColumns });
    workspace();
    show();
    expect(tabStops()).toEqual([item("orders")]);
    act(() => item("orders").focus());
    fireEvent.keyDown(item("orders"), { key: "ArrowDown" });
    expect(document.activeElement).toBe(item("customer_orders"));
    expect(tabStops()).toEqual([item("customer_orders")]);
    fireEvent.keyDown(document.activeElement!, { key: "End" });
    expect(document.activeElement).toBe(item("active_users"));
    fireEvent.keyDown(document.activeElement!, { key: "ArrowDown" });
    expect(document.activeElement).toBe(item("active_users"));
    fireEvent.keyDown(document.activeElement!, { key: "Home" });
    fireEvent.keyDown(document.activeElement!, { key: "ArrowRight" });
    await waitFor(() => expect(within(row("orders")).getByText("user_id")).toBeInTheDocument());
    fireEvent.keyDown(document.activeElement!, { key: "F10", shiftKey: true });
    expect(document.activeElement).toBe(screen.getAllByRole("menuitem")[0]);
    expect(within(row("orders")).getByRole("menu")).toBeInTheDocument();
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    fireEvent.keyDown(item("orders"), { key: "ArrowUp" });
    fireEvent.click(item("orders"));
    expect(tabStore.getState().tabs.map((tab) => tab.table)).toEqual(["orders"]);
  });
});

describe("table maintenance and drop dependencies", () => {
  it("runs VACUUM after its lock note, then tells the outcome in the dialog and a notification", async () => {
    let answer: (value: unknown) => void = () => {};
    const sent = server({ run_maintenance: () => new Promise((resolve) => (answer = resolve)) });
    workspace();
    show();
    choose("orders", "VACUUM");
    const dialog = screen.getByRole("dialog", { name: "Vacuum: public.orders" });
    expect(dialog).toHaveTextContent("VACUUM blocks concurrent DDL only on this table.");
    fireEvent.click(within(dialog).getByRole("button", { name: "Vacuum" }));
    expect(within(dialog).getByRole("button", { name: "Running…" })).toBeDisabled();
    expect(within(dialog).getByRole("button", { name: "Cancel" })).toBeDisabled();
    expect(dialog).toHaveTextContent("Running vacuum…");
    expect(sentNamed(sent, "run_maintenance")[0]!.args).toEqual({
      connectionId: "c-1",
      schema: "public",
      table: "orders",
      action: "vacuum",
    });
    await act(async () => answer({ message: "VACUUM completed on public.orders", duration_ms: 12 }));
    expect(screen.getByRole("dialog", { name: "Maintenance Complete" })).toHaveTextContent("VACUUM completed on public.orders · 12ms");
    expect(toasts()).toEqual([["success", "VACUUM completed on public.orders · 12ms"]]);
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    choose("orders", "ANALYZE");
    expect(screen.getByRole("dialog", { name: "Analyze: public.orders" })).toHaveTextContent(
      "ANALYZE blocks concurrent DDL only on this table.",
    );
  });

  it("tells a failed REINDEX, also once its dialog is closed", async () => {
    let fail: (reason: unknown) => void = () => {};
    server({ run_maintenance: () => new Promise((_, reject) => (fail = reject)) });
    workspace();
    show();
    choose("orders", "REINDEX");
    const dialog = screen.getByRole("dialog", { name: "Reindex: public.orders" });
    expect(dialog).toHaveTextContent("REINDEX takes an ACCESS EXCLUSIVE lock");
    fireEvent.click(within(dialog).getByRole("button", { name: "Reindex" }));
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    await act(async () => fail('relation "public.orders" does not exist'));
    expect(toasts()).toEqual([["error", 'relation "public.orders" does not exist']]);

    server({ run_maintenance: () => Promise.reject('relation "public.orders" does not exist') });
    choose("orders", "REINDEX");
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Reindex" }));
    expect(await screen.findByRole("dialog", { name: "Maintenance Failed" })).toHaveTextContent(
      'relation "public.orders" does not exist · 0ms',
    );
  });

  it("Dependencies lists what depends on the table, its Close closing the dialog; a failed lookup is told", async () => {
    const sent = server({ get_object_dependencies: () => [{ deptype: "n", class: "view", name: "orders_view" }] });
    workspace();
    show();
    for (let i = 0; i < 2; i++) {
      choose("orders", "Dependencies");
      const dialog = await screen.findByRole("dialog", { name: "Dependencies" });
      expect(dialog).toHaveTextContent("orders_view (view)");
      fireEvent.click(within(dialog).getByRole("button", { name: "Close" }));
      expect(screen.queryByRole("dialog")).toBeNull();
    }
    expect(sentNamed(sent, "get_object_dependencies").map((c) => c.args)).toEqual(
      Array(2).fill({ connectionId: "c-1", schema: "public", objectType: "table", name: "orders" }),
    );
    expect(sentNamed(sent, "build_object_ddl")).toEqual([]);
    expect(changesStore.getState().changesQueue).toEqual([]);

    server({ get_object_dependencies: () => Promise.reject("Connection not found") });
    choose("orders", "Dependencies");
    await waitFor(() => expect(toasts()).toEqual([["error", "Connection not found"]]));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  describe("Delete Table on a table with dependents", () => {
    const dependents = () => server({ get_object_dependencies: () => [{ deptype: "n", class: "view", name: "orders_view" }] });
    const titles = () => screen.getAllByRole("dialog").map((d) => d.querySelector(".modal__title")!.textContent);
    const confirmation = () => screen.getByRole("dialog", { name: "Delete Table: orders" });
    const bothOpen = async () => {
      choose("orders", "Delete Table");
      await screen.findByRole("dialog", { name: "Delete Table: orders" });
      return screen.getByRole("dialog", { name: "Dependencies" });
    };
    const ways: [string, () => void][] = [
      ["Cancel", () => fireEvent.click(within(confirmation()).getByRole("button", { name: "Cancel" }))],
      ["Escape", () => fireEvent.keyDown(document.activeElement!, { key: "Escape" })],
      ["a backdrop press", () => fireEvent.mouseDown(confirmation().parentElement!)],
    ];
    /** Cancels the confirmation, uncovering the dependencies dialog. */
    const uncover = async () => {
      const dialog = await bothOpen();
      ways[0]![1]();
      return dialog;
    };

    it("opens the confirmation over the dependencies dialog, the confirmation holding the focus", async () => {
      const sent = dependents();
      workspace();
      show();
      const dialog = await bothOpen();
      expect(dialog).toHaveTextContent("orders_view (view)");
      expect(titles()).toEqual(["Dependencies", "Delete Table: orders"]);
      expect(confirmation()).toContainElement(document.activeElement as HTMLElement);
      expect(sentNamed(sent, "get_object_dependencies").map((c) => c.args)).toEqual([
        { connectionId: "c-1", schema: "public", objectType: "table", name: "orders" },
      ]);
    });

    it("confirming stages the plain table drop and closes both dialogs", async () => {
      const sent = dependents();
      workspace();
      show();
      await bothOpen();
      fireEvent.click(within(confirmation()).getByRole("button", { name: "Delete Table" }));
      expect(screen.queryByRole("dialog")).toBeNull();
      expect(changesStore.getState().changesQueue.map((c) => [c.type, c.description, c.schema, c.table])).toEqual([
        ["drop_table", "Drop Table: public.orders", "public", "orders"],
      ]);
      expect(sentNamed(sent, "build_object_ddl")).toEqual([]);
    });

    it.each(ways)("%s on the confirmation closes it alone, the focus going into the dependencies dialog", async (_, cancel) => {
      dependents();
      workspace();
      show();
      const dialog = await bothOpen();
      cancel();
      expect(titles()).toEqual(["Dependencies"]);
      expect(dialog).toContainElement(document.activeElement as HTMLElement);
      expect(document.activeElement).toBe(within(dialog).getByLabelText("I understand these will be dropped."));
      expect(changesStore.getState().changesQueue).toEqual([]);
    });

    it.each([
      ["Proceed, once the box is ticked", (dialog: HTMLElement) => {
        const proceed = within(dialog).getByRole("button", { name: "Proceed" });
        expect(proceed).toBeDisabled();
        fireEvent.click(within(dialog).getByLabelText("I understand these will be dropped."));
        expect(proceed).toBeEnabled();
        fireEvent.click(proceed);
      }],
      ["Cancel", (dialog: HTMLElement) => fireEvent.click(within(dialog).getByRole("button", { name: "Cancel" }))],
      ["Escape", () => fireEvent.keyDown(document.activeElement!, { key: "Escape" })],
    ])("%s in the uncovered dependencies dialog closes it, staging nothing", async (_, close) => {
      const sent = dependents();
      workspace();
      show();
      close(await uncover());
      expect(screen.queryByRole("dialog")).toBeNull();
      expect(changesStore.getState().changesQueue).toEqual([]);
      expect(sentNamed(sent, "build_object_ddl")).toEqual([]);
    });
  });
});
