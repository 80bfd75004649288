import { cleanup, configure, act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { MultiQueryResult } from "../api/types";
import type { GridExports } from "../data-grid/model/gridExports";
import { selectionStore } from "../data-grid/selectionStore";
import { catalogStore } from "../stores/catalogStore";
import { changesStore } from "../stores/changesStore";
import { queryHistoryStore } from "../stores/queryHistoryStore";
import { tabStore } from "../stores/tabStore";
import { toastStore } from "../stores/toastStore";
import { installFakeBridge, type FakeHandler } from "../test/fakeBridge";
import { column, openWorkspace } from "../test/queueRecords";
import { connection } from "../test/records";
import { resetStores } from "../test/resetStores";
import { loadSqlEditor } from "../sql-editor/SqlEditor";
import { QueryWorkspace } from "./QueryWorkspace";
import { queryConfirmStore, remembersTab, rerun, setQueryText } from "./queryTabs";

// These draw whole views in jsdom; on a busy machine that takes a while, which is no failure.
vi.setConfig({ testTimeout: 30_000 });
configure({ asyncUtilTimeout: 10_000 });

const threeStatements: MultiQueryResult = {
  result_sets: [
    { columns: [column("a")], rows: [[1]], total_rows: 1, page: 1, page_size: 50, execution_time_ms: 1 },
    { columns: [column("a")], rows: [[1], [2]], total_rows: 2, page: 1, page_size: 50, execution_time_ms: 1 },
  ],
  notices: [{ statement_index: 1, kind: "dml", text: "INSERT 0 1", affected: 1 }],
  execution_time_ms: 12,
};
const oneSet: MultiQueryResult = { result_sets: [threeStatements.result_sets[1]!], notices: [], execution_time_ms: 2500 };

const noop = () => {};
// jsdom lays nothing out; the editor measures text ranges all the same.
const emptyRects = () => Object.assign([], { item: () => null }) as unknown as DOMRectList;
Range.prototype.getClientRects ??= emptyRects;
Range.prototype.getBoundingClientRect ??= () => new DOMRect();
const exports: GridExports = { exportRows: noop, copyRowsJson: noop, copyRowsCsv: noop, copyRowsSqlInsert: noop };

// The editor's chunk loads once, before the first test draws it.
beforeAll(async () => {
  await loadSqlEditor();
}, 30_000);

beforeEach(() => {
  resetStores();
  tabStore.getState().reset();
  queryHistoryStore.setState({ history: [], historyStale: false, historyScope: "c1" });
  queryConfirmStore.setState({ pending: null });
  catalogStore.setState({ connections: [connection({ id: "c1", db_type: "postgresql" })] });
  openWorkspace({ connectionId: "c1", database: "db" });
});

async function openTab(handlers: Record<string, FakeHandler> = {}) {
  const sent = installFakeBridge(handlers);
  render(<QueryWorkspace exports={exports} />);
  fireEvent.click(screen.getByRole("button", { name: "New query tab" }));
  await waitFor(() => expect(document.querySelector(".cm-content")).not.toBeNull(), { timeout: 5000 });
  const id = tabStore.getState().activeTabId!;
  return { sent, id };
}

describe("QueryWorkspace", () => {
  it.each([
    ["while the view is drawn", false],
    ["after the view has gone", true],
  ])("a closed tab leaves nothing behind %s: its editor, its run's text, its selection", async (_case, viewGone) => {
    const { id } = await openTab({ execute_query_multi: () => oneSet });
    setQueryText(id, "SELECT a FROM t");
    await act(async () => rerun(id));
    await waitFor(() => expect(tabStore.getState().tabs[0]).toMatchObject({ multi: oneSet, runId: null }));
    act(() => selectionStore.getState().setAll(id, ["1"]));
    expect(remembersTab(id)).toBe(true);
    if (viewGone) cleanup();
    act(() => tabStore.getState().closeTab(id));
    expect(tabStore.getState().tabs).toEqual([]);
    expect(remembersTab(id)).toBe(false);
    expect(selectionStore.getState()).toMatchObject({ tabId: null, keys: new Set() });
  });

  it("lists every result set and notice of a script", async () => {
    const { id } = await openTab({ execute_query_multi: () => threeStatements });
    setQueryText(id, "SELECT 1 AS a; INSERT INTO t VALUES (1); SELECT * FROM t");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: /Run Query/ })));
    // The script's second statement writes: the confirmation names it, and Execute runs the script.
    const dialog = await screen.findByRole("dialog", { name: "Destructive Query" });
    expect(within(dialog).getByText("INSERT INTO t VALUES (1)")).toBeInTheDocument();
    await act(async () => fireEvent.click(within(dialog).getByRole("button", { name: "Execute" })));
    expect(await screen.findByText("Result 1 — 1 row")).toBeInTheDocument();
    expect(screen.getByText("Result 2 — 2 rows")).toBeInTheDocument();
    expect(screen.getByText("Statement 2 INSERT 0 1 (1 rows affected)")).toHaveAttribute("role", "status");
    expect(screen.getByLabelText("Execution time")).toHaveTextContent("12.00ms");
  });

  it("shows the confirmation with the text, and Cancel runs nothing", async () => {
    const { id, sent } = await openTab();
    setQueryText(id, `DELETE FROM t WHERE id IN (${"1,".repeat(120)}1)`);
    fireEvent.click(screen.getByRole("button", { name: /Run Query/ }));
    const dialog = await screen.findByRole("dialog", { name: "Destructive Query" });
    expect(within(dialog).getByText(/\.\.\.$/).textContent).toHaveLength(203);
    // A second Enter must not run it: the focus starts on Cancel.
    expect(document.activeElement).toBe(within(dialog).getByRole("button", { name: "Cancel" }));
    fireEvent.click(within(dialog).getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(sent.filter((s) => s.cmd === "execute_query_multi")).toEqual([]);
  });

  it("shows a server error line for line, with what it leaves out behind Details", async () => {
    const text = 'ERROR:  relation "nope" does not exist\nLINE 2:   nope\n          ^';
    const failed: MultiQueryResult = {
      result_sets: [],
      notices: [{ statement_index: 0, kind: "error", text, affected: null, details: "SQLSTATE:  42P01\nLOCATION:  parserOpenTable, parse_relation.c:1392" }],
      execution_time_ms: 3,
    };
    const { id } = await openTab({ execute_query_multi: () => failed });
    setQueryText(id, "SELECT * FROM\n  nope");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: /Run Query/ })));
    const alert = await screen.findByRole("alert");
    // The caret stays on a line of its own, under the name it points at.
    expect(alert.textContent).toBe(`Statement 1 ${text}`);
    expect(alert.textContent).not.toContain("LOCATION");
    const details = screen.getByText("Details").closest("details")!;
    expect(details.open).toBe(false);
    fireEvent.click(screen.getByText("Details"));
    expect(details).toHaveTextContent("SQLSTATE: 42P01");
    expect(details).toHaveTextContent("LOCATION: parserOpenTable, parse_relation.c:1392");
  });

  it("says once that a run was cancelled, and counts no rows for it", async () => {
    const cancelled: MultiQueryResult = {
      result_sets: [],
      notices: [{ statement_index: 0, kind: "error", text: "Query cancelled", affected: null }],
      execution_time_ms: 800,
    };
    let answer: (reply: MultiQueryResult) => void = noop;
    const { id } = await openTab({
      execute_query_multi: () => new Promise<MultiQueryResult>((resolve) => (answer = resolve)),
      cancel_query: () => null,
    });
    setQueryText(id, "SELECT pg_sleep(60)");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: /Run Query/ })));
    await act(async () => fireEvent.click(await screen.findByRole("button", { name: "Cancel query" })));
    await act(async () => answer(cancelled));
    expect(await screen.findByText("Statement 1 Query cancelled")).toBeInTheDocument();
    expect(screen.getAllByText(/Query cancelled/)).toHaveLength(1);
    expect(toastStore.getState().notifications).toEqual([]);
    expect(screen.queryByText(/ of 0$/)).toBeNull();
    expect(screen.queryByRole("button", { name: "Next page" })).toBeNull();
  });

  it("offers only copies for selected rows of a query", async () => {
    const { id } = await openTab({ execute_query_multi: () => oneSet });
    setQueryText(id, "SELECT * FROM t");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: /Run Query/ })));
    await screen.findByText("1-2 of 2");
    act(() => selectionStore.getState().setAll(id, ["#0", "#1"]));
    fireEvent.click(screen.getByRole("button", { name: "Actions" }));
    expect(screen.getByRole("menuitem", { name: "Copy as CSV" })).toBeInTheDocument();
    expect(screen.queryByRole("menuitem", { name: "Delete selected rows" })).toBeNull();
  });

  it("saves with the name and folder trimmed, and asks for a name first", async () => {
    const saved = { id: "s1", connection_id: "c1", name: "x", query_text: "SELECT 1", folder: "f", created_at: "", updated_at: "" };
    const { id, sent } = await openTab({ save_query: () => saved, get_saved_queries: () => [saved] });
    act(() => setQueryText(id, "SELECT 1"));
    fireEvent.click(screen.getByRole("button", { name: "Save query" }));
    const dialog = screen.getByRole("dialog", { name: "Save Query" });
    fireEvent.click(within(dialog).getByRole("button", { name: "Save" }));
    expect(within(dialog).getByRole("alert")).toHaveTextContent("Name is required");
    fireEvent.change(within(dialog).getByPlaceholderText("Query name"), { target: { value: "  x  " } });
    expect(within(dialog).queryByRole("alert")).toBeNull();
    fireEvent.change(within(dialog).getByPlaceholderText("Folder"), { target: { value: "   " } });
    await act(async () => fireEvent.click(within(dialog).getByRole("button", { name: "Save" })));
    expect(sent.find((s) => s.cmd === "save_query")!.args).toEqual({
      connectionId: "c1",
      name: "x",
      queryText: "SELECT 1",
      folder: "",
    });
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("saves on Enter in either field", async () => {
    const saved = { id: "s1", connection_id: "c1", name: "x", query_text: "SELECT 1", folder: "", created_at: "", updated_at: "" };
    for (const field of ["Query name", "Folder"]) {
      const { id, sent } = await openTab({ save_query: () => saved, get_saved_queries: () => [saved] });
      act(() => setQueryText(id, "SELECT 1"));
      fireEvent.click(screen.getByRole("button", { name: "Save query" }));
      const dialog = screen.getByRole("dialog", { name: "Save Query" });
      fireEvent.change(within(dialog).getByPlaceholderText("Query name"), { target: { value: "x" } });
      await act(async () => fireEvent.keyDown(within(dialog).getByPlaceholderText(field), { key: "Enter" }));
      expect(sent.filter((s) => s.cmd === "save_query")).toHaveLength(1);
      expect(screen.queryByRole("dialog")).toBeNull();
      cleanup();
    }
  });

  it("shows Save failed when a save fails without a text", async () => {
    const { id } = await openTab({
      save_query: () => {
        throw "";
      },
    });
    act(() => setQueryText(id, "SELECT 1"));
    fireEvent.click(screen.getByRole("button", { name: "Save query" }));
    const dialog = screen.getByRole("dialog", { name: "Save Query" });
    fireEvent.change(within(dialog).getByPlaceholderText("Query name"), { target: { value: "x" } });
    await act(async () => fireEvent.click(within(dialog).getByRole("button", { name: "Save" })));
    expect(within(dialog).getByRole("alert")).toHaveTextContent("Save failed");
  });

  it("reports a file export of the loaded rows, and nothing when its save dialog is cancelled", async () => {
    const { id } = await openTab({ execute_query_multi: () => oneSet });
    setQueryText(id, "SELECT * FROM t");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: /Run Query/ })));
    const exportAs = async (saved: boolean) => {
      exports.exportRows = () => saved;
      fireEvent.click(await screen.findByRole("button", { name: "Export" }));
      await act(async () => fireEvent.click(screen.getByRole("menuitem", { name: "CSV" })));
      return toastStore.getState().notifications.map((t) => t.message);
    };
    expect(await exportAs(false)).toEqual([]);
    expect(await exportAs(true)).toEqual(["Exported 2 rows as CSV"]);
    exports.exportRows = noop;
  });

  it("opens the export dialog with the editor's text", async () => {
    const { id, sent } = await openTab({
      execute_query_multi: () => oneSet,
      "plugin:dialog|save": () => "/tmp/a.csv",
      export_query_to_file: () => ({ path: "/tmp/a.csv", rows_written: 2 }),
    });
    setQueryText(id, "SELECT * FROM t");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: /Run Query/ })));
    fireEvent.click(await screen.findByRole("button", { name: "Export" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Export all rows to file…" }));
    const dialog = screen.getByRole("dialog", { name: "Export all rows to file" });
    await act(async () => fireEvent.click(within(dialog).getByRole("button", { name: "Export" })));
    expect(sent.find((s) => s.cmd === "export_query_to_file")!.args).toMatchObject({ sql: "SELECT * FROM t" });
  });
});

describe("a text set while the editor loads", () => {
  it("reaches the editor once it is mounted", async () => {
    installFakeBridge({});
    render(<QueryWorkspace exports={exports} />);
    fireEvent.click(screen.getByRole("button", { name: "New query tab" }));
    setQueryText(tabStore.getState().activeTabId!, "SELECT 'from history'");
    await waitFor(() => expect(document.querySelector(".cm-content")?.textContent).toBe("SELECT 'from history'"));
  });

  it("asks before closing a tab whose text is not saved, with the focus on Cancel; a saved text closes at once", async () => {
    const saved = { id: "q1", connection_id: "c1", name: "n", query_text: "SELECT 1", folder: "", created_at: "", updated_at: "" };
    const { id } = await openTab({ save_query: () => saved, get_saved_queries: () => [saved] });
    setQueryText(id, "SELECT 1");
    const close = () => fireEvent.click(screen.getByRole("button", { name: "Close Query" }));
    close();
    const dialog = await screen.findByRole("dialog", { name: "Unsaved Query" });
    expect(within(dialog).getByRole("button", { name: "Cancel" })).toHaveFocus();
    fireEvent.click(within(dialog).getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(tabStore.getState().tabs.map((t) => t.id)).toEqual([id]);

    fireEvent.click(screen.getByRole("button", { name: "Save query" }));
    const save = await screen.findByRole("dialog", { name: "Save Query" });
    fireEvent.change(within(save).getByPlaceholderText("Query name"), { target: { value: "n" } });
    await act(async () => fireEvent.click(within(save).getByRole("button", { name: "Save" })));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    close();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(tabStore.getState().tabs).toEqual([]);
  });

  it("closes a tab of unsaved text once the question is answered Close Tab", async () => {
    const { id } = await openTab();
    setQueryText(id, "SELECT 'draft'");
    fireEvent.click(screen.getByRole("button", { name: "Close Query" }));
    const dialog = await screen.findByRole("dialog", { name: "Unsaved Query" });
    expect(dialog).toHaveTextContent('"Query" holds text that is not saved. Closing the tab discards it.');
    fireEvent.click(within(dialog).getByRole("button", { name: "Close Tab" }));
    expect(tabStore.getState().tabs).toEqual([]);
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
