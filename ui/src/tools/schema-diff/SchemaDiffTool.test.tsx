import { act, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import type { Connection, DiffReport } from "../../api/types";
import { catalogStore } from "../../stores/catalogStore";
import { changesStore } from "../../stores/changesStore";
import { DIFF_SCOPE, addedTables, diffItem, diffReport } from "../../test/diffRecords";
import { installFakeBridge, type FakeHandler, type SentCommand } from "../../test/fakeBridge";
import { installFakeClipboard } from "../../test/fakeClipboard";
import { openWorkspace, resetQueue } from "../../test/queueRecords";
import { connection } from "../../test/records";
import { resetStores } from "../../test/resetStores";
import { toastStore } from "../../stores/toastStore";
import { workspaceStore } from "../../stores/workspaceStore";
import { SchemaDiffTool, TRUNCATED_TEXT } from "./SchemaDiffTool";

// Replies of the fake bridge come at once; a busy machine may still take a while to draw them.
configure({ asyncUtilTimeout: 10_000 });

const SAVED: Connection[] = [
  connection({ id: "tgt", name: "Target", db_type: "postgresql", database: "tgt" }),
  connection({ id: "src", name: "Source", db_type: "postgresql", database: "src" }),
  connection({ id: "src2", name: "Second", db_type: "postgresql", database: "src2" }),
  connection({ id: "maria", name: "Maria", db_type: "mariadb", database: "app" }),
  connection({ id: "my", name: "My", db_type: "mysql", database: "app" }),
  connection({ id: "maria2", name: "Maria two", db_type: "mariadb", database: "two" }),
  connection({ id: "lite", name: "Lite", db_type: "sqlite" }),
  connection({ id: "lite2", name: "Lite two", db_type: "sqlite" }),
  connection({ id: "off", name: "Off", db_type: "postgresql", use_keychain: false }),
];

const REPORT = diffReport([
  diffItem({ object_type: "table", name: "orders", sync_sql: ["CREATE TABLE orders ();"] }),
  diffItem({ object_type: "table", name: "old", kind: "removed", destructive: true, sync_sql: ["DROP TABLE old;"] }),
  diffItem({
    object_type: "column",
    name: "users.email",
    kind: "changed",
    detail: [{ label: "default", old: "", new: "'x'::text" }],
    sync_sql: ["ALTER TABLE users ALTER COLUMN email SET DEFAULT 'x'::text;"],
  }),
  diffItem({ object_type: "constraint", name: "users.u", detail: [{ label: "note", old: "", new: "needs a rebuild" }], sync_sql: [] }),
]);

let sent: SentCommand[];
function server(overrides: Record<string, FakeHandler> = {}) {
  sent = installFakeBridge({
    get_connection_password: ({ connectionId }) => `pw-${connectionId as string}`,
    db_connect: () => null,
    db_disconnect: () => null,
    get_schemas: () => ["public", "sales"],
    get_databases: () => ["app", "other"],
    compare_schemas: () => REPORT,
    ...overrides,
  });
}

const commands = (cmd: string) => sent.filter((c) => c.cmd === cmd).map((c) => c.args);
const select = (label: string) => screen.getByLabelText(label) as HTMLSelectElement;
const optionTexts = (label: string) => [...select(label).options].map((o) => o.textContent);
const run = () => fireEvent.click(screen.getByRole("button", { name: /Run diff/ }));

function show(connectionId = "tgt") {
  return render(<SchemaDiffTool connectionId={connectionId} />);
}

beforeEach(() => {
  resetStores();
  resetQueue({ connectionId: "tgt", database: "tgt" });
  workspaceStore.setState({ schemas: [] });
  workspaceStore.getState().setCurrentSchema("public");
  catalogStore.setState({ connections: SAVED });
});

describe("the source", () => {
  it.each([
    ["tgt", ["Source connection…", "Source", "Second", "Off"], "src", "get_schemas", ["public", "sales"]],
    ["maria", ["Source connection…", "My", "Maria two"], "my", "get_databases", ["app", "other"]],
    ["lite", ["Source connection…", "Lite two"], "lite2", null, ["main"]],
  ])("of %s: its family's connections; the first is opened and listed", async (open, candidates, first, listing, schemas) => {
    server();
    show(open);
    expect(optionTexts("Source connection")).toEqual(candidates);
    await waitFor(() => expect(optionTexts("Source schema")).toEqual(schemas));
    expect(select("Source connection").value).toBe(first);
    expect(select("Source schema").value).toBe(schemas[0]);
    expect(commands("db_connect")).toEqual([{ connectionId: first, config: expect.objectContaining({ password: `pw-${first}` }) }]);
    expect(sent.filter((c) => c.cmd === "get_schemas" || c.cmd === "get_databases").map((c) => c.cmd)).toEqual(listing ? [listing] : []);
  });

  it.each([
    ["tgt", { get_schemas: () => ["audit", "public"] }, "public"],
    ["tgt", { get_schemas: () => ["audit", "billing"] }, "audit"],
    // The source "my" keeps its saved database "app".
    ["maria", { get_databases: () => ["aardvark", "app"] }, "app"],
  ])("of %s picks its schema as the workspace does: %j gives %s", async (open, overrides, schema) => {
    server(overrides);
    show(open);
    await waitFor(() => expect(optionTexts("Source schema")).toHaveLength(2));
    expect(select("Source schema").value).toBe(schema);
  });

  it("the placeholder picks the first candidate again; another choice closes the one before", async () => {
    server();
    show();
    await waitFor(() => expect(commands("get_schemas")).toHaveLength(1));
    fireEvent.change(select("Source connection"), { target: { value: "src2" } });
    await waitFor(() => expect(commands("get_schemas")).toHaveLength(2));
    expect(commands("db_disconnect")).toEqual([{ connectionId: "src" }]);
    fireEvent.change(select("Source connection"), { target: { value: "" } });
    await waitFor(() => expect(select("Source connection").value).toBe("src"));
    expect(commands("db_disconnect")).toEqual([{ connectionId: "src" }, { connectionId: "src2" }]);
  });

  it("closes the source when the tool goes", async () => {
    server();
    const view = show();
    await waitFor(() => expect(commands("get_schemas")).toHaveLength(1));
    view.unmount();
    expect(commands("db_disconnect")).toEqual([{ connectionId: "src" }]);
  });

  it.each([
    ["the connect", { db_connect: () => Promise.reject("connection refused") }, "Source connection failed: connection refused"],
    ["the schema list", { get_schemas: () => Promise.reject("Connection not found") }, "Source connection failed: Connection not found"],
  ])("a failure of %s shows in the error line; the default schema stays", async (_, overrides, text) => {
    server(overrides);
    show();
    expect(await screen.findByRole("alert")).toHaveTextContent(text);
    expect(select("Source schema").value).toBe("public");
  });

  it("asks for the password of a source outside the keychain only when the user picks it or runs", async () => {
    server({ get_connection_password: () => null });
    catalogStore.setState({ connections: [SAVED[0]!, SAVED.at(-1)!] });
    show();
    await waitFor(() => expect(select("Source connection").value).toBe("off"));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(commands("db_connect")).toEqual([]);
    run();
    const dialog = await screen.findByRole("dialog");
    fireEvent.change(within(dialog).getByLabelText("Password"), { target: { value: "typed" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Connect" }));
    await waitFor(() => expect(commands("db_connect")).toHaveLength(1));
    expect(commands("db_connect")[0]!.config).toMatchObject({ password: "typed" });
    expect(commands("compare_schemas")).toEqual([]);
  });

  it("offers nothing without candidates; the run button stays disabled", () => {
    server();
    catalogStore.setState({ connections: [SAVED[0]!] });
    show();
    expect(optionTexts("Source connection")).toEqual(["Source connection…"]);
    expect(screen.getByRole("button", { name: /Run diff/ })).toBeDisabled();
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("a run", () => {
  async function ran(report: DiffReport = REPORT) {
    server({ compare_schemas: () => report });
    show();
    await waitFor(() => expect(optionTexts("Source schema")).toEqual(["public", "sales"]));
    fireEvent.change(select("Source schema"), { target: { value: "sales" } });
    run();
    await waitFor(() => expect(commands("compare_schemas")).toHaveLength(1));
    await waitFor(() => expect(screen.getByRole("button", { name: /Run diff/ })).toBeEnabled());
  }

  it("compares against the target schema chosen among the workspace's, and names both sides above the report", async () => {
    workspaceStore.setState({ schemas: ["public", "shop"] });
    workspaceStore.getState().setCurrentSchema("shop");
    server();
    show();
    expect(optionTexts("Target schema")).toEqual(["public", "shop"]);
    expect(select("Target schema").value).toBe("shop");
    await waitFor(() => expect(optionTexts("Source schema")).toEqual(["public", "sales"]));
    fireEvent.change(select("Source schema"), { target: { value: "sales" } });
    fireEvent.change(select("Target schema"), { target: { value: "public" } });
    run();
    await waitFor(() => expect(commands("compare_schemas")).toHaveLength(1));
    expect(commands("compare_schemas")[0]).toMatchObject({ sourceSchema: "sales", targetSchema: "public" });
    expect(await screen.findByRole("heading", { level: 2 })).toHaveTextContent("Source · src · sales → Target · tgt · public");
  });

  it("opened again, the tool comes back on the last pair it showed", async () => {
    workspaceStore.setState({ schemas: ["public", "shop"] });
    server();
    const first = show();
    await waitFor(() => expect(optionTexts("Source schema")).toEqual(["public", "sales"]));
    fireEvent.change(select("Source connection"), { target: { value: "src2" } });
    await waitFor(() => expect(optionTexts("Source schema")).toEqual(["public", "sales"]));
    fireEvent.change(select("Source schema"), { target: { value: "sales" } });
    fireEvent.change(select("Target schema"), { target: { value: "shop" } });
    first.unmount();

    show();
    expect(select("Source connection").value).toBe("src2");
    expect(select("Target schema").value).toBe("shop");
    await waitFor(() => expect(select("Source schema").value).toBe("sales"));
  });

  it("compares the source schema with the workspace's and shows the groups", async () => {
    await ran();
    expect(commands("compare_schemas")).toEqual([
      { sourceConnectionId: "src", sourceSchema: "sales", targetConnectionId: "tgt", targetSchema: "public" },
    ]);
    expect(optionTexts("Target schema")).toEqual(["public"]);
    expect(screen.getAllByRole("heading", { level: 3 }).map((h) => h.textContent)).toEqual(["tables", "columns", "constraints"]);
    expect(screen.queryByText(/public \(postgresql\)/)).toBeNull();
  });

  it("says Diffing… while it runs", async () => {
    let answer!: (report: DiffReport) => void;
    server({ compare_schemas: () => new Promise((resolve) => (answer = resolve)) });
    show();
    await waitFor(() => expect(commands("get_schemas")).toHaveLength(1));
    run();
    expect(screen.getByRole("button", { name: /Diffing…/ })).toBeDisabled();
    await act(async () => answer(REPORT));
    expect(screen.getByRole("button", { name: /Run diff/ })).toBeEnabled();
  });

  it("draws a card's kind, name, warnings, struck old values and its SQL behind a disclosure", async () => {
    await ran();
    const removed = screen.getByRole("article", { name: "table old" });
    expect(within(removed).getByText("removed")).toHaveClass("diff-badge--removed");
    expect(removed).toHaveTextContent("Destructive — copy only");
    const changed = screen.getByRole("article", { name: "column users.email" });
    expect(changed.querySelector(".diff-card__detail")!.textContent).toBe("default: ∅ → 'x'::text");
    expect(changed.querySelector("s")!.textContent).toBe("∅");
    const sql = changed.querySelector("details")!;
    expect(sql.open).toBe(false);
    expect(within(sql).getByText("SQL")).toBeInTheDocument();
    const note = screen.getByRole("article", { name: "constraint users.u" });
    expect(note.querySelector("details")).toBeNull();
    expect(note).toHaveTextContent("note: ∅ → needs a rebuild");
  });

  it("stages the safe items once, on the target they were compared on", async () => {
    await ran();
    openWorkspace({ connectionId: "tgt", database: "other" });
    fireEvent.click(screen.getByRole("button", { name: "Stage 2 safe items" }));
    expect(changesStore.getState().changesQueue.map((c) => [c.sql, c.description, c.database])).toEqual([
      ["CREATE TABLE orders ();", "Schema diff: table orders (added)", "tgt"],
      ["ALTER TABLE users ALTER COLUMN email SET DEFAULT 'x'::text;", "Schema diff: column users.email (changed)", "tgt"],
    ]);
    expect(screen.getByRole("button", { name: "2 staged" })).toBeDisabled();
    expect(toastStore.getState().notifications.map((n) => n.message)).toEqual([
      "Staged 2 changes: review and commit them in the Changes queue, at the right of the Explorer's tab bar",
    ]);
    run();
    expect(await screen.findByRole("button", { name: "Stage 2 safe items" })).toBeEnabled();
  });

  it("copies every statement, destructive ones included", async () => {
    const clipboard = installFakeClipboard("old");
    await ran();
    fireEvent.click(screen.getByRole("button", { name: /Copy all SQL/ }));
    await waitFor(() =>
      expect(clipboard.text).toBe(
        "CREATE TABLE orders ();\nDROP TABLE old;\nALTER TABLE users ALTER COLUMN email SET DEFAULT 'x'::text;",
      ),
    );
    fireEvent.click(within(screen.getByRole("article", { name: "table orders" })).getByRole("button", { name: /Copy/ }));
    await waitFor(() => expect(clipboard.text).toBe("CREATE TABLE orders ();"));
  });

  it("offers no staging when every item is destructive, and still the copy", async () => {
    await ran(diffReport([diffItem({ kind: "removed", destructive: true, sync_sql: ["DROP TABLE t;"] })]));
    expect(screen.queryByRole("button", { name: /Stage/ })).toBeNull();
    expect(screen.getByRole("button", { name: /Copy all SQL/ })).toBeInTheDocument();
  });

  it.each([
    ["identical schemas", diffReport([]), "Schemas are identical — no differences found."],
    ["a truncated report", diffReport([diffItem()], true), TRUNCATED_TEXT],
  ])("%s: its line", async (_, report, text) => {
    await ran(report);
    expect(screen.getByText(text)).toBeInTheDocument();
  });

  // Past the cap nothing was compared, so an empty capped report says what it covered only.
  it("an empty truncated report never calls the schemas identical", async () => {
    await ran(diffReport([], true));
    expect(screen.getByText(TRUNCATED_TEXT)).toBeInTheDocument();
    expect(screen.getByText("No differences among the objects compared.")).toHaveClass("diff-empty");
    expect(screen.queryByText(/Schemas are identical/)).toBeNull();
  });

  // The snapshot leaves routines and triggers out: "identical" says so, and so does a report, in
  // the report's own words.
  it.each([
    ["identical schemas", diffReport([]), ".diff-empty"],
    ["grouped items", REPORT, ".diff-group"],
    ["more items than are grouped", diffReport(addedTables(201)), ".diff-virtual"],
  ])("%s: what was compared, in one muted line below", async (_, report, above) => {
    await ran(report);
    const scope = screen.getByText(DIFF_SCOPE);
    expect(scope).toHaveClass("diff-scope");
    expect(document.querySelectorAll(".diff-scope")).toHaveLength(1);
    const last = [...document.querySelectorAll(above)].at(-1)!;
    expect(last.compareDocumentPosition(scope) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
  });

  it("shows a failure unchanged and keeps the report before it; a new run clears the line", async () => {
    let fail = false;
    server({ compare_schemas: () => (fail ? Promise.reject("Snapshot of target failed: boom") : REPORT) });
    show();
    await waitFor(() => expect(commands("get_schemas")).toHaveLength(1));
    run();
    await screen.findByRole("article", { name: "table orders" });
    fail = true;
    run();
    expect(await screen.findByRole("alert")).toHaveTextContent(/^Snapshot of target failed: boom$/);
    expect(screen.getByRole("article", { name: "table orders" })).toBeInTheDocument();
    fail = false;
    run();
    await waitFor(() => expect(screen.queryByRole("alert")).toBeNull());
  });

  it("drops a reply for a source no longer chosen", async () => {
    let answer!: (report: DiffReport) => void;
    server({ compare_schemas: () => new Promise((resolve) => (answer = resolve)) });
    show();
    await waitFor(() => expect(commands("get_schemas")).toHaveLength(1));
    run();
    fireEvent.change(select("Source connection"), { target: { value: "src2" } });
    await act(async () => answer(REPORT));
    expect(screen.queryByRole("article")).toBeNull();
  });

  it.each([
    [200, "grouped", 200],
    [201, "windowed", null],
  ])("%i items are %s", async (count, _, cards) => {
    await ran(diffReport(addedTables(count)));
    expect(screen.queryByRole("list") !== null).toBe(cards === null);
    if (cards !== null) expect(screen.getAllByRole("article")).toHaveLength(cards);
    else expect(screen.getAllByRole("article").length).toBeLessThan(count);
  });
});
