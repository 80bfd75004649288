import { act, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { changesStore } from "../stores/changesStore";
import { tabStore } from "../stores/tabStore";
import { toastStore } from "../stores/toastStore";
import { workspaceStore } from "../stores/workspaceStore";
import { installFakeBridge, type FakeHandler, type SentCommand } from "../test/fakeBridge";
import { installFakeClipboard } from "../test/fakeClipboard";
import { PG_SHOP, resetQueue } from "../test/queueRecords";
import { resetStores } from "../test/resetStores";
import ObjectsView from "./ObjectsView";

configure({ asyncUtilTimeout: 10_000 });

const fn = (name: string, args: string[], kind = "f", extra: Record<string, unknown> = {}) => ({
  name,
  schema: "audit",
  return_type: "integer",
  argument_types: args,
  argument_names: args.map((_, i) => `a${i}`),
  argument_modes: [],
  language: "sql",
  source: "SELECT 1",
  kind,
  ...extra,
});

const FUNCTIONS = [fn("f", ["integer"]), fn("f", ["text"]), fn("p", [], "p"), fn("agg", ["integer"], "a")];
const ROLES = [{ name: "alice", memberships: [] }];
const NO_HYPERTABLES = { available: false, reason: "not installed", items: [] };

let sent: SentCommand[];
const server = (handlers: Record<string, FakeHandler> = {}) => {
  sent = installFakeBridge({
    get_functions: () => FUNCTIONS,
    get_roles: () => ROLES,
    get_hypertables: () => NO_HYPERTABLES,
    get_triggers: () => [],
    ...handlers,
  });
};
const sentOf = (cmd: string) => sent.filter((c) => c.cmd === cmd);
const toasts = () => toastStore.getState().notifications.map((n) => [n.type, n.message]);

beforeEach(() => {
  resetStores();
  resetQueue(PG_SHOP);
  tabStore.getState().reset();
  workspaceStore.setState({ currentSchema: "audit" });
});

const show = () => render(<ObjectsView connectionId="pg" />);
const rows = () => screen.queryAllByRole("listitem").map((row) => row.textContent);
const chooseType = (label: string) =>
  fireEvent.change(screen.getByRole("combobox", { name: "Object type" }), {
    target: { value: label.toLowerCase() },
  });
const openMenu = (rowText: string) => {
  const row = screen.getAllByRole("listitem").find((r) => r.textContent === rowText)!;
  fireEvent.click(within(row).getByRole("button", { name: "actions" }));
};
const choose = (entry: string) => fireEvent.click(screen.getByRole("menuitem", { name: entry }));

describe("the objects list", () => {
  it("lists functions with their signatures, leaving other kinds out, and opens each in its own tab", async () => {
    server();
    show();
    await waitFor(() => expect(rows()).toEqual(["f(integer)", "f(text)"]));
    expect(sentOf("get_functions")[0]!.args).toEqual({ connectionId: "pg", schema: "audit" });
    fireEvent.click(screen.getByRole("button", { name: "f(integer)" }));
    fireEvent.click(screen.getByRole("button", { name: "f(text)" }));
    fireEvent.click(screen.getByRole("button", { name: "f(integer)" }));
    const tabs = tabStore.getState().tabs;
    expect(tabs.map((t) => [t.tabType, t.table, t.schema])).toEqual([
      ["object", "f", "audit"],
      ["object", "f", "audit"],
    ]);
    expect(tabStore.getState().activeTabId).toBe(tabs[0]!.id);
    chooseType("Procedures");
    await waitFor(() => expect(rows()).toEqual(["p"]));
  });

  it("shows the loading text, the error and the empty texts", async () => {
    let fail = true;
    server({ get_triggers: () => (fail ? Promise.reject("permission denied for schema audit") : []) });
    show();
    chooseType("Triggers");
    expect(await screen.findByRole("alert")).toHaveTextContent("permission denied for schema audit");
    fail = false;
    fireEvent.click(screen.getByRole("button", { name: "Refresh" }));
    expect(await screen.findByText("No triggers found")).toBeInTheDocument();
  });

  it("filters case-blind and quotes the filter as typed", async () => {
    server();
    show();
    await waitFor(() => expect(rows()).toHaveLength(2));
    fireEvent.click(screen.getByRole("button", { name: "Search Functions" }));
    const input = screen.getByRole("searchbox", { name: "Filter functions" });
    expect(input).toHaveAttribute("placeholder", "Filter functions…");
    fireEvent.change(input, { target: { value: " TEXT " } });
    expect(rows()).toEqual(["f(text)"]);
    fireEvent.change(input, { target: { value: " zz" } });
    expect(screen.getByText('No functions matching " zz"')).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Search Functions" }));
    expect(screen.queryByRole("searchbox")).toBeNull();
    expect(rows()).toHaveLength(2);
  });

  it("keeps a type picked while the list's reply draws the view again before the pick's change event", async () => {
    let answer: (functions: unknown) => void = () => {};
    server({
      get_functions: () => new Promise((resolve) => (answer = resolve)),
      get_enums: () => [{ name: "mood", schema: "audit", labels: ["calm", "cross"] }],
    });
    show();
    const picker = screen.getByRole<HTMLSelectElement>("combobox", { name: "Object type" });
    // Picked while the functions are on their way; they land before its change event is handled.
    picker.value = "enums";
    await act(async () => answer(FUNCTIONS));
    fireEvent.change(picker);
    await waitFor(() => expect(rows()).toEqual(["mood"]));
    expect(picker).toHaveValue("enums");
  });

  it("drops a late reply for an earlier type", async () => {
    let answer: (value: unknown) => void = () => {};
    server({
      get_functions: () => new Promise((resolve) => (answer = resolve)),
      get_triggers: () => [{ name: "audit", schema: "audit", table_name: "t", table_schema: "audit" }],
    });
    show();
    await waitFor(() => expect(sentOf("get_functions")).toHaveLength(1));
    chooseType("Triggers");
    await waitFor(() => expect(rows()).toEqual(["audit"]));
    await act(async () => answer(FUNCTIONS));
    expect(rows()).toEqual(["audit"]);
  });

  it("reloads on a schema change, except roles", async () => {
    server();
    show();
    await waitFor(() => expect(sentOf("get_functions")).toHaveLength(1));
    act(() => workspaceStore.setState({ currentSchema: "public" }));
    await waitFor(() => expect(sentOf("get_functions")).toHaveLength(2));
    expect(sentOf("get_functions")[1]!.args.schema).toBe("public");
    chooseType("Roles");
    await waitFor(() => expect(rows()).toEqual(["alice"]));
    act(() => workspaceStore.setState({ currentSchema: "audit" }));
    await waitFor(() => expect(screen.queryByRole("status")).toBeNull());
    expect(sentOf("get_roles")).toHaveLength(1);
  });

  it("reloads once per newly committed ddl change, and not for other changes", async () => {
    server({ get_tables: () => [], get_schemas: () => ["audit"], get_databases: () => ["shop"] });
    show();
    await waitFor(() => expect(sentOf("get_functions")).toHaveLength(1));
    const { addChange, markChangeCommitted } = changesStore.getState();
    act(() => addChange({ type: "ddl", sql: "DROP SEQUENCE s", description: "Drop sequence s" }));
    const id = changesStore.getState().changesQueue[0]!.id;
    act(() => markChangeCommitted(id));
    await waitFor(() => expect(sentOf("get_functions")).toHaveLength(2));
    act(() => addChange({ type: "delete", schema: "audit", table: "t", primaryKey: { id: 1 } }));
    const other = changesStore.getState().changesQueue[1]!.id;
    act(() => markChangeCommitted(other));
    expect(sentOf("get_functions")).toHaveLength(2);
    // The commit refreshes the tree itself; the view does not ask again.
    expect(sentOf("get_tables")).toHaveLength(0);
  });

  it.each([
    [{ available: true, reason: null, items: [] }, 10],
    [{ available: false, reason: "no", items: [] }, 9],
    [null, 9],
  ])("offers hypertables after the probe %j: %i types", async (reply, count) => {
    server({ get_hypertables: () => (reply === null ? Promise.reject("boom") : reply) });
    show();
    await waitFor(() => expect(tabStore.getState().hypertablesAvailable).not.toBeNull());
    expect(within(screen.getByRole("combobox", { name: "Object type" })).getAllByRole("option")).toHaveLength(count);
    expect(sentOf("get_hypertables")[0]!.args).toEqual({ connectionId: "pg" });
  });

  it("drops a probe reply that answers for the connection shown before", async () => {
    let answerFirst: (reply: unknown) => void = () => {};
    server({
      get_hypertables: ({ connectionId }) =>
        connectionId === "pg" ? new Promise((resolve) => (answerFirst = resolve)) : NO_HYPERTABLES,
    });
    const { rerender } = show();
    await waitFor(() => expect(sentOf("get_hypertables")).toHaveLength(1));
    rerender(<ObjectsView connectionId="other" />);
    await waitFor(() => expect(tabStore.getState().hypertablesAvailable).toBe(false));
    await act(async () => answerFirst({ available: true, reason: null, items: [] }));
    expect(tabStore.getState().hypertablesAvailable).toBe(false);
    expect(within(screen.getByRole("combobox", { name: "Object type" })).getAllByRole("option")).toHaveLength(9);
  });

  it("switches to a type asked for elsewhere", async () => {
    server();
    show();
    act(() => tabStore.getState().setSelectedObjectType("roles"));
    await waitFor(() => expect(rows()).toEqual(["alice"]));
    expect(tabStore.getState().selectedObjectType).toBeNull();
  });
});

describe("the row menu", () => {
  it("copies the DDL of the right overload, and says so when it cannot", async () => {
    const clipboard = installFakeClipboard("old");
    server({
      get_object_ddl: (args) => {
        if (args.name === "gone") throw "query returned an unexpected number of rows";
        return `CREATE OR REPLACE FUNCTION audit.f(${(args.argumentTypes as string[]).join(", ")})`;
      },
    });
    show();
    await waitFor(() => expect(rows()).toHaveLength(2));
    openMenu("f(text)");
    choose("Copy DDL");
    await waitFor(() => expect(clipboard.text).toBe("CREATE OR REPLACE FUNCTION audit.f(text)"));
    expect(sentOf("get_object_ddl")[0]!.args).toEqual({
      connectionId: "pg",
      schema: "audit",
      objectType: "function",
      name: "f",
      argumentTypes: ["text"],
    });
    expect(toasts()).toEqual([]);
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("says so when the clipboard refuses the DDL", async () => {
    installFakeClipboard("old");
    const refuse = () => Promise.reject(new DOMException("Not allowed", "NotAllowedError"));
    Object.defineProperty(navigator, "clipboard", { configurable: true, value: { write: refuse, writeText: refuse } });
    server({ get_object_ddl: () => "CREATE OR REPLACE FUNCTION audit.f(text)" });
    show();
    await waitFor(() => expect(rows()).toHaveLength(2));
    openMenu("f(text)");
    choose("Copy DDL");
    await waitFor(() => expect(toasts()).toEqual([["error", "Could not write to the clipboard"]]));
  });

  it("tells a failed DDL lookup and leaves the clipboard", async () => {
    const clipboard = installFakeClipboard("old");
    server({
      get_sequences: () => [{ name: "gone", schema: "audit" }],
      get_object_ddl: () => Promise.reject("query returned an unexpected number of rows"),
    });
    show();
    chooseType("Sequences");
    await waitFor(() => expect(rows()).toEqual(["gone"]));
    openMenu("gone");
    choose("Copy DDL");
    await waitFor(() => expect(toasts()).toEqual([["error", "query returned an unexpected number of rows"]]));
    expect(clipboard.text).toBe("old");
  });

  it("opens one menu at a time, by the button or a right click", async () => {
    server();
    show();
    await waitFor(() => expect(rows()).toHaveLength(2));
    openMenu("f(integer)");
    const second = screen.getAllByRole("listitem")[1]!;
    fireEvent.contextMenu(second);
    expect(screen.getAllByRole("menu")).toHaveLength(1);
    expect(screen.getAllByRole("menuitem").map((m) => m.textContent)).toEqual([
      "Create…", "Edit…", "Drop…", "Copy DDL", "Dependencies",
    ]);
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("shows dependencies, its Close closing the dialog; a failed lookup opens nothing", async () => {
    let fail = false;
    server({
      get_object_dependencies: () => (fail ? Promise.reject("no such function") : [{ name: "v", class: "view" }]),
    });
    show();
    await waitFor(() => expect(rows()).toHaveLength(2));
    openMenu("f(integer)");
    choose("Dependencies");
    expect(await screen.findByText("v (view)")).toBeInTheDocument();
    expect(sentOf("get_object_dependencies")[0]!.args).toMatchObject({ argumentTypes: ["integer"] });
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    fail = true;
    openMenu("f(integer)");
    choose("Dependencies");
    await waitFor(() => expect(toasts()).toEqual([["error", "no such function"]]));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(changesStore.getState().changesQueue).toEqual([]);
  });

  it.each([
    ["Drop…", "its Cancel", () => fireEvent.click(screen.getByRole("button", { name: "Cancel" }))],
    ["Drop…", "Escape", () => fireEvent.keyDown(document.activeElement!, { key: "Escape" })],
    ["Dependencies", "its Close", () => fireEvent.click(screen.getByRole("button", { name: "Close" }))],
    ["Dependencies", "Escape", () => fireEvent.keyDown(document.activeElement!, { key: "Escape" })],
  ])("%s chosen from the keyboard, closed by %s, gives the focus back to the row's actions button", async (entry, _how, close) => {
    server({ get_object_dependencies: () => [{ name: "v", class: "view" }] });
    show();
    await waitFor(() => expect(rows()).toHaveLength(2));
    const row = screen.getAllByRole("listitem").find((r) => r.textContent === "f(text)")!;
    const actions = within(row).getByRole("button", { name: "actions" });
    actions.focus();
    fireEvent.click(actions);
    expect(document.activeElement).toHaveTextContent("Create…");
    screen.getByRole("menuitem", { name: entry }).focus();
    // Enter on a focused item is its click.
    fireEvent.click(document.activeElement!);
    const dialog = await screen.findByRole("dialog");
    await waitFor(() => expect(dialog.contains(document.activeElement)).toBe(true));
    expect(await within(dialog).findByText("v (view)")).toBeInTheDocument();
    close();
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(document.activeElement).toBe(actions);
  });

  it("stages the drop of a function, described by its word and name, and reloads", async () => {
    server({
      get_object_dependencies: () => [],
      build_object_ddl: () => ["DROP FUNCTION audit.f(text)"],
    });
    show();
    await waitFor(() => expect(rows()).toHaveLength(2));
    openMenu("f(text)");
    choose("Drop…");
    fireEvent.click(await screen.findByRole("button", { name: "Proceed" }));
    await waitFor(() => expect(sentOf("get_functions")).toHaveLength(2));
    expect(changesStore.getState().changesQueue.map((c) => [c.type, c.sql, c.description])).toEqual([
      ["ddl", "DROP FUNCTION audit.f(text)", "Drop function f"],
    ]);
  });

  it("opens the create and edit forms with their schema and words", async () => {
    server();
    show();
    await waitFor(() => expect(rows()).toHaveLength(2));
    openMenu("f(text)");
    choose("Edit…");
    openMenu("f(text)");
    choose("Create…");
    fireEvent.click(screen.getByRole("button", { name: "Create function" }));
    const forms = tabStore.getState().tabs.flatMap((t) => (t.tabType === "objectForm" ? [[t.form.mode, t.schema, t.form.title, t.form.description]] : []));
    expect(forms[0]).toEqual(["edit", "audit", "Edit function", "Edit f"]);
    expect(forms[1]).toEqual(["create", "audit", "Create function", "Create f"]);
  });
});
