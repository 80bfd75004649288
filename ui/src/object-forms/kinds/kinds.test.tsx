import { act, configure, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { TableNode } from "../../api/types";
import { catalogStore } from "../../stores/catalogStore";
import { changesStore } from "../../stores/changesStore";
import { tabStore } from "../../stores/tabStore";
import { installFakeBridge, type FakeHandler, type SentCommand } from "../../test/fakeBridge";
import { PG_SHOP, resetWorkspace } from "../../test/queueRecords";
import { connection } from "../../test/records";
import { createFormOpening, objectFormOpening } from "../../forms/formParams";
import { renderFormTab } from "../../test/formTabs";
import { placeValue } from "./EnumForm";
import { referenceChoice } from "./ConstraintForm";
import { connectionLimit, toggleMember } from "./RoleForm";

vi.setConfig({ testTimeout: 30_000 });
configure({ asyncUtilTimeout: 10_000 });

let sent: SentCommand[];
const serve = (handlers: Record<string, FakeHandler> = {}) =>
  (sent = installFakeBridge({ build_object_ddl: () => ["SQL"], ...handlers }));

beforeEach(() => {
  tabStore.getState().reset();
  resetWorkspace(PG_SHOP);
  catalogStore.setState({ connections: [connection({ id: "pg", name: "Shop", db_type: "postgresql" })] });
});

const openForm = renderFormTab;

const node = (schema: string, name: string, columns: [string, boolean][]): TableNode => ({
  schema,
  name,
  table_type: "BASE TABLE",
  columns: columns.map(([c, is_pk]) => ({ name: c, data_type: "int4", is_pk, is_fk: false, is_unique: is_pk, is_nullable: !is_pk, fk_ref: null })),
});

describe("enum values before and after", () => {
  it.each([
    ["before", "x", { before: "x", after: null }],
    ["after", "y", { after: "y", before: null }],
    ["before", null, { before: null }],
    ["after", null, { after: null }],
  ] as const)("filling %s with %j", (side, value, patch) => {
    expect(placeValue(side, value)).toEqual(patch);
  });

  it("clears AFTER when BEFORE is filled in the form, and keeps only the labels on an operation change", () => {
    serve();
    const form = openForm(objectFormOpening("enum", { name: "mood", schema: "public", labels: ["a"] }, "edit", null));
    fireEvent.change(screen.getByLabelText("Operation"), { target: { value: "add_value" } });
    expect(form.params().action).toEqual({ op: "add_value", labels: ["a"] });
    fireEvent.change(screen.getByPlaceholderText("AFTER (optional)"), { target: { value: "a" } });
    fireEvent.change(screen.getByPlaceholderText("BEFORE (optional)"), { target: { value: "b" } });
    expect(form.params().action).toMatchObject({ before: "b", after: null });
    fireEvent.change(screen.getByPlaceholderText("BEFORE (optional)"), { target: { value: "" } });
    expect(form.params().action).toMatchObject({ before: null, after: null });
  });
});

describe("constraint form", () => {
  const parent = node("public", "parent", [["a", true], ["b", true], ["note", false]]);

  it.each([
    [["x", "y", "z"], ["a", "b"]],
    [["x"], ["a"]],
    [[], []],
  ])("local columns %j reference the key columns %j", (local, ref) => {
    expect(referenceChoice(parent, local)).toEqual({ ref_schema: "public", ref_table: "parent", ref_columns: ref });
  });

  it("references the tables of the form's schema", async () => {
    serve({
      get_schema_graph: (args) => ({
        tables: args.schema === "shop" ? [node("shop", "customers", [["id", true]]), node("shop", "orders", [["cid", false]])] : [parent],
        relationships: [],
      }),
    });
    openForm({ ...createFormOpening("constraint", "shop"), params: { schema: "shop", table: "orders", name: "", action: { op: "check", expression: "" } } });
    fireEvent.change(screen.getByLabelText("Kind"), { target: { value: "foreign_key" } });
    await within(screen.getByRole("group", { name: "Columns" })).findByRole("button", { name: "cid" });
    const offered = [...(screen.getByLabelText("Referenced table") as HTMLSelectElement).options].map((o) => o.value);
    expect(offered).toContain("shop.customers");
    expect(offered).not.toContain("public.parent");
  });

  it("keeps a kind picked while the schema's tables land before the pick's change event", async () => {
    let answer: (graph: unknown) => void = () => {};
    serve({ get_schema_graph: () => new Promise((resolve) => (answer = resolve)) });
    const form = openForm({ ...createFormOpening("constraint", "public"), params: { schema: "public", table: "parent", name: "", action: { op: "check", expression: "" } } });
    const kind = screen.getByLabelText<HTMLSelectElement>("Kind");
    // Picked while the tables are on their way; they land and draw the form again before the
    // pick's change event is handled.
    kind.value = "foreign_key";
    await act(async () => answer({ tables: [parent], relationships: [] }));
    fireEvent.change(kind);
    expect(kind).toHaveValue("foreign_key");
    expect(form.params().action).toMatchObject({ op: "foreign_key" });
    expect(screen.getByLabelText("Referenced table")).toBeInTheDocument();
  });

  it("fills the referenced key for the chosen columns and sends no referential action until one is chosen", async () => {
    serve({
      get_schema_graph: () => ({ tables: [parent, node("public", "child", [["x", false], ["y", false], ["z", false]])], relationships: [] }),
    });
    const form = openForm({ ...createFormOpening("constraint", "public"), params: { schema: "public", table: "child", name: "", action: { op: "check", expression: "" } } });
    fireEvent.change(screen.getByLabelText("Kind"), { target: { value: "foreign_key" } });
    const columns = screen.getByRole("group", { name: "Columns" });
    // The columns come with the schema graph.
    await within(columns).findByRole("button", { name: "x" });
    for (const c of ["x", "y", "z"]) fireEvent.click(within(columns).getByRole("button", { name: c }));
    fireEvent.change(screen.getByLabelText("Referenced table"), { target: { value: "public.parent" } });
    expect(form.params().action).toEqual({
      op: "foreign_key",
      columns: ["x", "y", "z"],
      ref_schema: "public",
      ref_table: "parent",
      ref_columns: ["a", "b"],
    });
    expect(screen.getByLabelText("On delete")).toHaveValue("NO ACTION");
    fireEvent.click(screen.getByLabelText("DEFERRABLE"));
    fireEvent.click(screen.getByLabelText("INITIALLY DEFERRED"));
    fireEvent.click(screen.getByLabelText("DEFERRABLE"));
    expect(form.params().action).toMatchObject({ deferrable: false, initially_deferred: false });
    expect(form.params().action).not.toHaveProperty("on_delete");
  });
});

describe("trigger form", () => {
  it("empties the action down to the operation on a switch to Enable", () => {
    serve({ get_functions: () => [] });
    const form = openForm(createFormOpening("trigger", "public"));
    fireEvent.change(screen.getByLabelText("Table"), { target: { value: "lines" } });
    fireEvent.change(screen.getByLabelText("Operation"), { target: { value: "enable" } });
    expect(form.params().action).toEqual({ op: "enable" });
  });

  it("keeps a trailing comma of the function arguments while typing", () => {
    serve({ get_functions: () => [] });
    const form = openForm(createFormOpening("trigger", "public"));
    const field = screen.getByPlaceholderText("Function args (comma-separated)");
    fireEvent.change(field, { target: { value: "a," } });
    expect(field).toHaveValue("a,");
    fireEvent.change(field, { target: { value: "a, b" } });
    expect(form.params().action.function_args).toEqual(["a", "b"]);
  });
});

describe("role form", () => {
  it.each([
    ["", -1],
    ["  ", -1],
    ["5", 5],
    ["0", 0],
  ])("the connection limit %j is sent as %i", (typed, limit) => expect(connectionLimit(typed)).toBe(limit));

  it("unticking a membership drops its ADMIN choice too", () => {
    expect(toggleMember(["a", "b"], ["b"], "b")).toEqual({ members: ["a"], admin_members: [] });
    expect(toggleMember(["a"], [], "c")).toEqual({ members: ["a", "c"], admin_members: [] });
  });

  const ROLE = {
    name: "writer",
    can_login: true,
    superuser: true,
    create_db: false,
    create_role: false,
    inherit: true,
    replication: false,
    bypass_rls: false,
    connection_limit: 3,
    valid_until: null,
    memberships: [{ role: "readers", member: "writer", grantor: "postgres", admin_option: false }],
  };

  it("edits a role from its record, stages the edit described by its name, and stays open", async () => {
    serve({ get_roles: () => [ROLE, { ...ROLE, name: "readers", memberships: [] }, { ...ROLE, name: "staff", memberships: [] }], build_object_ddl: () => ["ALTER ROLE"] });
    const form = openForm(objectFormOpening("role", ROLE, "edit", null));
    expect(screen.queryByLabelText("Operation")).toBeNull();
    const readers = await screen.findByLabelText("readers");
    expect(readers).toBeChecked();
    expect(screen.queryByLabelText("writer")).toBeNull();
    fireEvent.click(readers);
    fireEvent.click(screen.getByLabelText("SUPERUSER"));
    fireEvent.change(screen.getByLabelText("Connection limit"), { target: { value: "" } });
    expect(form.params().action).toMatchObject({
      op: "edit",
      members: [],
      superuser: false,
      connection_limit: -1,
      previous: { members: ["readers"], superuser: true, connection_limit: 3 },
    });
    expect(screen.getByLabelText("Password")).toHaveAttribute("placeholder", "leave blank to keep current password");
    const own = screen.getAllByRole("button", { name: "Stage" })[1]!;
    await waitFor(() => expect(own).toBeEnabled());
    fireEvent.click(own);
    await waitFor(() => expect(changesStore.getState().changesQueue).toHaveLength(1));
    expect(changesStore.getState().changesQueue[0]).toMatchObject({ type: "ddl", sql: "ALTER ROLE", description: "Edit role writer" });
    expect(tabStore.getState().tabs).toHaveLength(1);
  });

  it("offers no Stage of its own while the name is blank, and says when no other role exists", async () => {
    serve({ get_roles: () => [] });
    openForm(createFormOpening("role", null));
    expect(await screen.findByText("No other roles available.")).toBeInTheDocument();
    expect(screen.getAllByRole("button", { name: "Stage" })[1]).toBeDisabled();
    expect(sent.some((c) => c.cmd === "get_roles")).toBe(true);
  });
});
