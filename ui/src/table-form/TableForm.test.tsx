import { act, configure, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { ColumnInfo, TableNode } from "../api/types";
import { createTableOpening, editTableOpening } from "./explorerForms";
import { catalogStore } from "../stores/catalogStore";
import { changesStore } from "../stores/changesStore";
import { changeTitle } from "../stores/changeTitle";
import { tabStore, type FormOpening } from "../stores/tabStore";
import { renderFormTab } from "../test/formTabs";
import { installFakeBridge, type FakeHandler, type SentCommand } from "../test/fakeBridge";
import { column, PG_SHOP, resetWorkspace, SQLITE_DEMO } from "../test/queueRecords";
import { connection } from "../test/records";
import type { TableParams } from "./tableRows";

vi.setConfig({ testTimeout: 30_000 });
configure({ asyncUtilTimeout: 10_000 });

let sent: SentCommand[];
const serve = (handlers: Record<string, FakeHandler> = {}) =>
  (sent = installFakeBridge({
    build_object_ddl: () => ["CREATE TABLE x ()"],
    get_tablespaces: () => [{ name: "fast" }],
    get_constraints: () => [],
    get_schema_graph: () => ({ tables: [], relationships: [] }),
    get_table_rebuild_readiness: () => ({ ok: true, reasons: [] }),
    ...handlers,
  }));
const asked = (cmd: string) => sent.filter((c) => c.cmd === cmd);
const lastDdl = () => asked("build_object_ddl").at(-1)!.args;

beforeEach(() => {
  tabStore.getState().reset();
  resetWorkspace(PG_SHOP);
  catalogStore.setState({
    connections: [connection({ id: "pg", db_type: "postgresql" }), connection({ id: "demo", db_type: "sqlite" })],
  });
});

function openForm(opening: FormOpening) {
  const shown = renderFormTab(opening);
  return { ...shown, params: () => shown.params<TableParams>() };
}

/** Adds a foreign key on the column total through the form's panel, to the first table it offers. */
async function addFkOnTotal() {
  fireEvent.click(screen.getByRole("button", { name: "Add FK" }));
  const panel = await screen.findByRole("dialog", { name: "Foreign key" });
  await within(panel).findByLabelText("Referenced column 1");
  fireEvent.change(within(panel).getByLabelText("Local column 1"), { target: { value: "total" } });
  fireEvent.click(within(panel).getByRole("button", { name: "Add FK" }));
}

const ORDERS: ColumnInfo[] = [
  column("id", { data_type: "integer", is_pk: true, is_nullable: false }),
  column("note", { data_type: "text" }),
  column("total", { data_type: "numeric" }),
];
const orders = { name: "orders", schema: "public", table_type: "BASE TABLE" };

describe("creating a table", () => {
  it("makes the first column the key and sends serial and length types; stages one DDL", async () => {
    serve();
    const form = openForm(createTableOpening("public"));
    await screen.findByRole("button", { name: "Add column" });
    expect(screen.getByRole("button", { name: "Create Table" })).toBeDisabled();
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "items" } });
    fireEvent.click(screen.getByRole("button", { name: "Add column" }));
    fireEvent.click(screen.getByRole("button", { name: "Add column" }));
    fireEvent.change(screen.getByLabelText("Column 1 name"), { target: { value: "id" } });
    fireEvent.change(screen.getByLabelText("Column 1 type"), { target: { value: "int8" } });
    const settings = screen.getAllByRole("button", { name: "Column settings" })[0]!;
    fireEvent.click(settings);
    fireEvent.click(within(screen.getByRole("group", { name: "Column 1 settings" })).getByText("Auto-Increment"));
    fireEvent.change(screen.getByLabelText("Column 2 name"), { target: { value: "label" } });
    fireEvent.change(screen.getByLabelText("Column 2 type"), { target: { value: "varchar" } });
    fireEvent.change(screen.getByLabelText("Column 2 parameters"), { target: { value: "40" } });
    await waitFor(() =>
      expect(lastDdl().params).toMatchObject({
        schema: "public",
        name: "items",
        action: {
          op: "create",
          columns: [
            { name: "id", type: "bigserial", is_pk: true },
            { name: "label", type: "varchar(40)", is_pk: false },
          ],
        },
      }),
    );
    expect(form.params().action.columns[0]).toMatchObject({ is_pk: true });
    fireEvent.click(screen.getByRole("button", { name: "Create Table" }));
    await waitFor(() => expect(form.open()).toBe(false));
    expect(changesStore.getState().changesQueue.map((c) => [c.type, c.description, c.schema, c.table])).toEqual([
      ["ddl", "Create Table", "public", "items"],
    ]);
  });

  it("clears the default with Has default and writes null for the default tablespace", async () => {
    serve();
    const form = openForm(createTableOpening("public"));
    fireEvent.click(await screen.findByRole("button", { name: "Add column" }));
    const has = screen.getByLabelText("Has default");
    expect(screen.getByLabelText("Column 1 default")).toBeDisabled();
    fireEvent.click(has);
    fireEvent.change(screen.getByLabelText("Column 1 default"), { target: { value: "now()" } });
    expect(form.params().action.columns[0]!.default).toBe("now()");
    fireEvent.click(has);
    expect(form.params().action.columns[0]!.default).toBeNull();
    await screen.findByRole("option", { name: "fast" });
    fireEvent.change(screen.getByLabelText("Tablespace"), { target: { value: "fast" } });
    expect(form.params().action.tablespace).toBe("fast");
    fireEvent.change(screen.getByLabelText("Tablespace"), { target: { value: "" } });
    expect(form.params().action.tablespace).toBeNull();
  });
});

describe("editing a table", () => {
  it("stages two statements as (1/2) and (2/2) after the columns are found unchanged", async () => {
    serve({ build_object_ddl: () => ["ALTER 1", "ALTER 2"], get_table_columns: () => ORDERS });
    const form = openForm(editTableOpening(orders, ORDERS));
    fireEvent.change(await screen.findByLabelText("Column 2 name"), { target: { value: "remark" } });
    fireEvent.click(screen.getByRole("button", { name: "Add column" }));
    fireEvent.change(screen.getByLabelText("Column 4 name"), { target: { value: "extra" } });
    const stage = screen.getByRole("button", { name: "Stage" });
    await waitFor(() => expect(stage).toBeEnabled());
    fireEvent.click(stage);
    await waitFor(() => expect(form.open()).toBe(false));
    expect(changesStore.getState().changesQueue.map((c) => c.description)).toEqual([
      "Edit public.orders (1/2)",
      "Edit public.orders (2/2)",
    ]);
    expect(asked("get_table_columns")[0]!.args).toEqual({ connectionId: "pg", schema: "public", table: "orders" });
  });

  it("stages nothing when someone added a column meanwhile", async () => {
    serve({ get_table_columns: () => [...ORDERS, column("added")] });
    const form = openForm(editTableOpening(orders, ORDERS));
    fireEvent.change(await screen.findByLabelText("Column 2 name"), { target: { value: "remark" } });
    const stage = screen.getByRole("button", { name: "Stage" });
    await waitFor(() => expect(stage).toBeEnabled());
    fireEvent.click(stage);
    expect(await screen.findByRole("alert")).toHaveTextContent("Table changed since you opened it — re-open to see current state");
    expect(changesStore.getState().changesQueue).toEqual([]);
    expect(form.open()).toBe(true);
  });

  it("asks for the chosen row-level security as options after the edit's own statements", async () => {
    serve({
      build_object_ddl: (args) =>
        (args.params as { action: { op: string } }).action.op === "options" ? ["ENABLE RLS", "FORCE RLS"] : [],
      get_table_columns: () => ORDERS,
    });
    const form = openForm(editTableOpening(orders, ORDERS));
    fireEvent.change(await screen.findByLabelText("Row level security"), { target: { value: "force" } });
    const stage = screen.getByRole("button", { name: "Stage" });
    await waitFor(() => expect(stage).toBeEnabled());
    fireEvent.click(stage);
    await waitFor(() => expect(form.open()).toBe(false));
    expect(lastDdl().params).toEqual({ schema: "public", name: "orders", action: { op: "options", rls: "force" } });
    expect(changesStore.getState().changesQueue.map((c) => [c.sql, c.description])).toEqual([
      ["ENABLE RLS", "Edit public.orders (1/2)"],
      ["FORCE RLS", "Edit public.orders (2/2)"],
    ]);
  });

  const reorder = (form: ReturnType<typeof openForm>) =>
    act(() => {
      const p = form.params();
      const [a, b, c] = p.action.columns;
      tabStore.getState().updateFormTabParams(form.id, { ...p, action: { ...p.action, columns: [b, a, c] } } as never);
    });

  it("takes a move of columns as a rebuild and stages it as one change", async () => {
    serve({ build_rebuild_script: () => "BEGIN;\nREBUILD", get_table_columns: () => ORDERS });
    const form = openForm(editTableOpening(orders, ORDERS));
    await screen.findByLabelText("Column 1 name");
    reorder(form);
    expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent("EDIT TABLE (rebuild)");
    await waitFor(() => expect(asked("build_rebuild_script")).toHaveLength(1));
    expect(asked("get_table_rebuild_readiness")[0]!.args).toEqual({ connectionId: "pg", schema: "public", table: "orders" });
    fireEvent.click(screen.getByRole("button", { name: "Stage" }));
    await waitFor(() => expect(form.open()).toBe(false));
    expect(changesStore.getState().changesQueue).toMatchObject([
      { type: "rebuild_table", sql: "BEGIN;\nREBUILD", schema: "public", table: "orders", description: "Rebuild table public.orders" },
    ]);
  });

  it("refuses a reorder the table cannot take", async () => {
    serve({ build_rebuild_script: () => "SCRIPT", get_table_rebuild_readiness: () => ({ ok: false, reasons: ["table has triggers"] }) });
    const form = openForm(editTableOpening(orders, ORDERS));
    await screen.findByLabelText("Column 1 name");
    reorder(form);
    expect(
      await screen.findByText("Cannot reorder: table has triggers. Use the Query tab with pg_dump for these tables."),
    ).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Stage" })).toBeDisabled();
  });

  it("moves a row with the keyboard", async () => {
    serve();
    const form = openForm(editTableOpening(orders, ORDERS));
    const handle = (await screen.findAllByRole("button", { name: "Drag to reorder" }))[0]!;
    expect(handle).toHaveAttribute("aria-roledescription", "sortable");
    handle.focus();
    fireEvent.keyDown(handle, { key: " ", code: "Space" });
    fireEvent.keyDown(handle, { key: "ArrowDown", code: "ArrowDown" });
    fireEvent.keyDown(handle, { key: " ", code: "Space" });
    // In jsdom every row has the same place, so only the handling is checked here; the window test moves one.
    expect(form.params().action.columns).toHaveLength(3);
  });
});

describe("on SQLite", () => {
  beforeEach(() => resetWorkspace(SQLITE_DEMO));

  it("uses main, offers neither schema, tablespace nor row-level security, and stages a rebuild as one change", async () => {
    serve({ build_object_ddl: () => ["CREATE tmp", "INSERT", "DROP", "RENAME"], get_table_columns: () => ORDERS });
    const form = openForm(editTableOpening({ ...orders, schema: "other" }, ORDERS));
    await waitFor(() => expect(form.params().schema).toBe("main"));
    expect(screen.queryByLabelText("Tablespace")).toBeNull();
    expect(screen.queryByLabelText("Row level security")).toBeNull();
    fireEvent.change(screen.getByLabelText("Column 3 type"), { target: { value: "real" } });
    const stage = screen.getByRole("button", { name: "Stage" });
    await waitFor(() => expect(stage).toBeEnabled());
    fireEvent.click(stage);
    await waitFor(() => expect(form.open()).toBe(false));
    expect(changesStore.getState().changesQueue).toMatchObject([
      { type: "rebuild_table", sql: "CREATE tmp;\nINSERT;\nDROP;\nRENAME", schema: "main", table: "orders", description: "Rebuild table main.orders" },
    ]);
  });

  it("keeps a foreign key added in an edit in the request", async () => {
    const parent: TableNode = {
      schema: "main",
      name: "parent",
      table_type: "TABLE",
      columns: [{ name: "pid", data_type: "INTEGER", is_pk: true, is_fk: false, is_unique: true, is_nullable: false, fk_ref: null }],
    };
    serve({
      // As the backend answers on SQLite: its one schema, and a refusal for any other.
      get_schema_graph: (args) => {
        if (args.schema !== "main") throw `SQLite only supports schema 'main', got: ${String(args.schema ?? "public")}`;
        return { tables: [parent], relationships: [] };
      },
    });
    const form = openForm(editTableOpening({ ...orders, schema: "main" }, ORDERS));
    fireEvent.click((await screen.findAllByRole("button", { name: "Set foreign key" }))[1]!);
    const panel = await screen.findByRole("dialog", { name: "Foreign key" });
    await within(panel).findByLabelText("Referenced column 1");
    expect(within(panel).getByLabelText("Local column 1")).toHaveValue("total");
    fireEvent.click(within(panel).getByRole("button", { name: "Add FK" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(form.params().action.foreign_keys).toEqual([
      { columns: ["total"], ref_schema: "main", ref_table: "parent", ref_columns: ["pid"], on_delete: "NO ACTION", on_update: "NO ACTION", deferrable: false, initially_deferred: false },
    ]);
    expect(form.params().action.columns[2]).toMatchObject({ type: "INTEGER", fk: true });
    expect(screen.getByText("Foreign key relation to: main.parent")).toBeInTheDocument();
    expect(asked("build_object_ddl").some((c) => c.args.kind === "constraint")).toBe(false);
  });
});

describe("missing names", () => {
  it("a fresh form says nothing; typed in, it names the field a name is missing from", async () => {
    serve({ build_object_ddl: () => Promise.reject("Name must not be empty") });
    openForm(createTableOpening("public"));
    await screen.findByRole("button", { name: "Add column" });
    await waitFor(() => expect(asked("build_object_ddl").length).toBeGreaterThan(0));
    expect(screen.queryByRole("alert")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Add column" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(/^Table name must not be empty$/);
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: "items" } });
    expect(await screen.findByText("Column 1: name must not be empty")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Create Table" })).toBeDisabled();
  });
});

describe("focus", () => {
  it("an opened form focuses its first field; Add column focuses the new row's name", async () => {
    serve();
    openForm(editTableOpening(orders, ORDERS));
    await waitFor(() => expect(document.activeElement).toBe(screen.getByLabelText("Column 1 name")));
    fireEvent.click(screen.getByRole("button", { name: "Add column" }));
    await waitFor(() => expect(document.activeElement).toBe(screen.getByLabelText("Column 4 name")));
  });
});

describe("foreign keys on PostgreSQL", () => {
  it("the panel of a table outside public offers the tables of the table's schema", async () => {
    const table = (schema: string, name: string): TableNode => ({
      schema,
      name,
      table_type: "BASE TABLE",
      columns: [{ name: "id", data_type: "int4", is_pk: true, is_fk: false, is_unique: true, is_nullable: false, fk_ref: null }],
    });
    serve({
      // As the backend answers: a graph without a schema is the graph of public.
      get_schema_graph: (args) => ({ tables: args.schema === "shop" ? [table("shop", "customers")] : [table("public", "users")], relationships: [] }),
    });
    openForm(editTableOpening({ ...orders, schema: "shop" }, ORDERS));
    fireEvent.click((await screen.findAllByRole("button", { name: "Set foreign key" }))[1]!);
    const panel = await screen.findByRole("dialog", { name: "Foreign key" });
    await within(panel).findByLabelText("Referenced column 1");
    const offered = [...(within(panel).getByLabelText("Select a Table to reference to") as HTMLSelectElement).options].map((o) => o.value);
    expect(offered).toEqual(["customers"]);
    expect(asked("get_schema_graph").map((c) => c.args.schema)).toEqual(["shop"]);
  });

  it("queues an added key of an existing table, and shows a failed removal", async () => {
    serve({
      get_constraints: () => [{ name: "orders_fk", schema: "public", table: "orders", contype: "f", definition: "FOREIGN KEY (note) REFERENCES users(id)", deferrable: false, validated: true, columns: [] }],
      get_schema_graph: () => ({
        tables: [{ schema: "public", name: "users", table_type: "BASE TABLE", columns: [{ name: "id", data_type: "int4", is_pk: true, is_fk: false, is_unique: true, is_nullable: false, fk_ref: null }] }],
        relationships: [],
      }),
      build_object_ddl: (args) => {
        const p = args.params as { action: { op: string } };
        if (args.kind === "constraint" && p.action.op === "drop") throw "constraint is in use";
        if (args.kind === "constraint") return ['ALTER TABLE "public"."orders" ADD FOREIGN KEY ("total") REFERENCES "public"."users" ("id")'];
        return [];
      },
    });
    openForm(editTableOpening(orders, ORDERS));
    expect(await screen.findByRole("button", { name: "This column has a foreign key" })).toBeInTheDocument();
    await addFkOnTotal();
    await waitFor(() => expect(changesStore.getState().changesQueue).toHaveLength(1));
    expect(changesStore.getState().changesQueue[0]!.description).toBe("Add FK total → public.users");
    const fks = screen.getByRole("region", { name: "Foreign keys" });
    await waitFor(() => expect(within(fks).getAllByRole("listitem")).toHaveLength(2));
    fireEvent.click(within(within(fks).getAllByRole("listitem")[1]!).getByRole("button", { name: "Remove" }));
    expect(await screen.findByText("constraint is in use")).toBeInTheDocument();
  });

  it.each([
    ["an added key", "Add FK", "Add FK total → shop.users"],
    ["a dropped key", "Remove", "Drop FK orders_fk"],
  ])("titles the card of %s with the table it acts on", async (_case, button, description) => {
    const users = { schema: "shop", name: "users", table_type: "BASE TABLE", columns: [{ name: "id", data_type: "int4", is_pk: true, is_fk: false, is_unique: true, is_nullable: false, fk_ref: null }] };
    serve({
      get_constraints: () => [{ name: "orders_fk", schema: "shop", table: "orders", contype: "f", definition: "FOREIGN KEY (note) REFERENCES shop.users(id)", deferrable: false, validated: true, columns: [] }],
      get_schema_graph: () => ({ tables: [users], relationships: [] }),
      build_object_ddl: () => ['ALTER TABLE "shop"."orders" …'],
    });
    openForm(editTableOpening({ ...orders, schema: "shop" }, ORDERS));
    const fks = await screen.findByRole("region", { name: "Foreign keys" });
    await waitFor(() => expect(within(fks).getAllByRole("listitem")).toHaveLength(1));
    if (button === "Remove") fireEvent.click(within(fks).getByRole("button", { name: "Remove" }));
    else {
      await addFkOnTotal();
    }
    await waitFor(() => expect(changesStore.getState().changesQueue).toHaveLength(1));
    const change = changesStore.getState().changesQueue[0]!;
    expect([change.description, changeTitle(change)]).toEqual([description, "shop.orders"]);
  });
});
