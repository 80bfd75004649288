import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { MultiQueryResult } from "../api/types";
import { changesStore } from "../stores/changesStore";
import { queryHistoryStore } from "../stores/queryHistoryStore";
import { tabStore, type QueryTab } from "../stores/tabStore";
import { toastStore } from "../stores/toastStore";
import { installFakeBridge, type FakeHandler } from "../test/fakeBridge";
import { deferred } from "../test/queryRecords";
import {
  cancelRun,
  closeConfirmStore,
  confirmCloseTab,
  confirmRun,
  formatTab,
  loadIntoEditor,
  keepTabOpen,
  queryConfirmStore,
  requestCloseTab,
  requestRun,
  runFromHistory,
  runInTab,
  setQueryText,
  startQueryTabWatcher,
} from "./queryTabs";
import { workspaceStore } from "../stores/workspaceStore";
import { openWorkspace } from "../test/queueRecords";

const rowsReply = (value: number): MultiQueryResult => ({
  result_sets: [{ columns: [], rows: [[value]], total_rows: 120, page: 1, page_size: 50, execution_time_ms: 1 }],
  notices: [],
  execution_time_ms: 12,
});
const noticeReply: MultiQueryResult = {
  result_sets: [],
  notices: [{ statement_index: 0, kind: "dml", text: "INSERT 0 1", affected: 1 }],
  execution_time_ms: 3,
};

const initialHistory = queryHistoryStore.getState();
let stopWatcher = () => {};
beforeEach(() => {
  tabStore.getState().reset();
  queryHistoryStore.setState(initialHistory, true);
  queryConfirmStore.setState({ pending: null });
  closeConfirmStore.setState({ tabId: null });
  openWorkspace({ connectionId: "c1", database: "db" });
});
afterEach(() => stopWatcher());

const tab = (id: string) => tabStore.getState().tabs.find((t) => t.id === id) as QueryTab;
const runs = <T extends { cmd: string }>(sent: T[]) => sent.filter((s) => s.cmd === "execute_query_multi");
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function queryTab(text = "", handlers: Record<string, FakeHandler> = {}) {
  const sent = installFakeBridge(handlers);
  const id = tabStore.getState().openQueryTab();
  setQueryText(id, text);
  return { id, sent };
}

describe("query tabs", () => {
  it("open on the current schema, or public, titled by how many are open", () => {
    workspaceStore.getState().setCurrentSchema("sales");
    const first = tabStore.getState().openQueryTab();
    workspaceStore.getState().setCurrentSchema(null);
    const second = tabStore.getState().openQueryTab();
    expect([tab(first).schema, tab(first).table, tab(second).schema, tab(second).table]).toEqual([
      "sales",
      "Query",
      "public",
      "Query 2",
    ]);
    expect(tab(second)).toMatchObject({ tabType: "query", page: 1, pageSize: 50, loading: false, query: "", multi: null });
  });
});

describe("Run", () => {
  it.each(["", "   \n\t"])("does nothing for the text %j", (text) => {
    const { sent } = queryTab(text);
    requestRun();
    expect(sent).toEqual([]);
  });

  it("asks before a destructive text and runs it in the tab active on Execute", async () => {
    const { id, sent } = queryTab("/* note */ delete from t", { execute_query_multi: () => noticeReply });
    await requestRun();
    expect(queryConfirmStore.getState()).toEqual({ pending: "/* note */ delete from t", statement: "/* note */ delete from t" });
    expect(sent).toEqual([]);
    confirmRun();
    await settle();
    expect(runs(sent)).toEqual([
      { cmd: "execute_query_multi", args: { connectionId: "c1", query: "/* note */ delete from t", page: 1, pageSize: 50, runId: expect.stringMatching(/^run-/) } },
    ]);
    expect(tab(id).multi).toEqual(noticeReply);
  });

  it("asks before a script whose later statement changes things, naming that statement", async () => {
    const { sent } = queryTab("SELECT 1; DROP TABLE t", { execute_query_multi: () => rowsReply(1) });
    await requestRun();
    expect(queryConfirmStore.getState()).toEqual({ pending: "SELECT 1; DROP TABLE t", statement: "DROP TABLE t" });
    expect(runs(sent)).toEqual([]);
  });

  it("shows the first result set with the run's time, marks the history stale", async () => {
    const { id } = queryTab("SELECT 1", { execute_query_multi: () => rowsReply(7) });
    queryHistoryStore.setState({ historyScope: "c1", historyStale: false });
    await runInTab(id, "SELECT 1");
    expect(tab(id)).toMatchObject({ loading: false, error: null, data: { rows: [[7]], execution_time_ms: 12 } });
    expect(queryHistoryStore.getState().historyStale).toBe(true);
  });

  it("keeps the previous data under a failure's alert", async () => {
    let fail = false;
    const { id } = queryTab("SELECT 1", {
      execute_query_multi: () => {
        if (fail) throw "Connection not found";
        return rowsReply(1);
      },
    });
    await runInTab(id, "SELECT 1");
    fail = true;
    await runInTab(id, "SELECT 1");
    expect(tab(id)).toMatchObject({ loading: false, error: "Connection not found", data: { rows: [[1]] } });
  });

  it.each([
    ["CREATE TABLE t (a int)", true],
    ["INSERT INTO t VALUES (1)", false],
  ])("reloads the explorer after %s: %s", async (text, reloads) => {
    const { id, sent } = queryTab(text, {
      execute_query_multi: () => noticeReply,
      get_databases: () => [],
      get_schemas: () => [],
      get_tables: () => [],
    });
    await runInTab(id, text);
    await settle();
    expect(sent.some((s) => s.cmd === "get_tables")).toBe(reloads);
  });

  it.each([
    ["the workspace is left", () => openWorkspace(null)],
    ["the database is switched", () => openWorkspace({ connectionId: "c1", database: "other" })],
    ["the tab is closed", (id: string) => tabStore.getState().closeTab(id)],
  ])("a reply arriving after %s lands nowhere, not even in a newer tab", async (_case, move) => {
    const answer = deferred<MultiQueryResult>();
    const { id } = queryTab("SELECT 1", { execute_query_multi: () => answer.promise });
    const running = runInTab(id, "SELECT 1");
    move(id);
    tabStore.getState().reset();
    openWorkspace({ connectionId: "c2", database: "db" });
    const newer = tabStore.getState().openQueryTab();
    expect(newer).not.toBe(id);
    answer.resolve(rowsReply(1));
    await running;
    expect(tab(newer)).toMatchObject({ data: null, loading: false, runId: null });
  });

  it("a run of a kept tab answering while another connection is open lands in no tab there, and its own tab stops waiting", async () => {
    const answer = deferred<MultiQueryResult>();
    const { id } = queryTab("SELECT 1", { execute_query_multi: () => answer.promise });
    const running = runInTab(id, "SELECT 1");
    openWorkspace(null);
    openWorkspace({ connectionId: "c2", database: "db" });
    const there = tabStore.getState().openQueryTab();
    answer.resolve(rowsReply(1));
    await running;
    expect(tab(there)).toMatchObject({ data: null, multi: null, loading: false, error: null });
    openWorkspace({ connectionId: "c1", database: "db" });
    expect(tabStore.getState().activeTabId).toBe(id);
    expect(tab(id)).toMatchObject({ query: "SELECT 1", data: null, loading: false, runId: null });
  });

  it("shows the second run's reply even when the first answers last", async () => {
    const replies = [deferred<MultiQueryResult>(), deferred<MultiQueryResult>()];
    let call = 0;
    const { id } = queryTab("SELECT 1", { execute_query_multi: () => replies[call++]!.promise });
    const first = runInTab(id, "SELECT 1");
    const second = runInTab(id, "SELECT 2");
    replies[1]!.resolve(rowsReply(2));
    await second;
    replies[0]!.resolve(rowsReply(1));
    await first;
    expect(tab(id)).toMatchObject({ loading: false, data: { rows: [[2]] } });
  });
});

describe("closing a query tab", () => {
  it.each<[string, string, string | null, boolean]>([
    ["blank text", " ", null, true],
    ["text never saved", "SELECT 1", null, false],
    ["the text it was saved with", "SELECT 1", "SELECT 1", true],
    ["text changed after the save", "SELECT 2", "SELECT 1", false],
  ])("with %s closes at once: %s", (_, text, saved, atOnce) => {
    const { id } = queryTab(text);
    if (saved !== null) tabStore.getState().markQuerySaved(id, saved);
    requestCloseTab(id);
    expect(tabStore.getState().tabs.some((t) => t.id === id)).toBe(!atOnce);
    expect(closeConfirmStore.getState().tabId).toBe(atOnce ? null : id);
  });

  it("asks first; No keeps the tab and its text, Yes closes it; a table tab closes at once", () => {
    const table = tabStore.getState().openTab("public", "orders");
    const { id } = queryTab("SELECT 1");
    requestCloseTab(id);
    keepTabOpen();
    expect(tab(id)).toMatchObject({ query: "SELECT 1" });
    expect(closeConfirmStore.getState().tabId).toBeNull();
    requestCloseTab(id);
    confirmCloseTab();
    expect(tabStore.getState().tabs.map((t) => t.id)).toEqual([table]);
    requestCloseTab(table);
    expect(tabStore.getState().tabs).toEqual([]);
  });
});

describe("page changes", () => {
  it("fetch the new page at once when the last run returned rows only", async () => {
    const { id, sent } = queryTab("SELECT * FROM big", { execute_query_multi: () => rowsReply(1) });
    stopWatcher = startQueryTabWatcher();
    await runInTab(id, "SELECT * FROM big");
    setQueryText(id, "SELECT edited");
    tabStore.getState().setPage(id, 3);
    await settle();
    expect(runs(sent).at(-1)!.args).toEqual({ connectionId: "c1", query: "SELECT * FROM big", page: 3, pageSize: 50, runId: expect.stringMatching(/^run-/) });
    expect(tab(id).loading).toBe(false);
  });

  it.each([
    ["a notice", noticeReply],
    ["no run yet", null],
  ])("only set the page after %s, and leave nothing loading", async (_name, reply) => {
    const { id, sent } = queryTab("INSERT INTO t VALUES (1)", { execute_query_multi: () => reply });
    stopWatcher = startQueryTabWatcher();
    if (reply) await runInTab(id, "INSERT INTO t VALUES (1)");
    tabStore.getState().setPageSize(id, 200);
    await settle();
    expect(runs(sent)).toHaveLength(reply ? 1 : 0);
    expect(tab(id)).toMatchObject({ loading: false, page: 1, pageSize: 200 });
  });
});

describe("history actions", () => {
  const raf = () => new Promise((resolve) => requestAnimationFrame(() => resolve(null)));

  it("loads into the active query tab, or a new one when a table tab is active", async () => {
    const { id } = queryTab("old");
    loadIntoEditor("SELECT 9");
    expect(tab(id).query).toBe("SELECT 9");
    tabStore.getState().openTab("public", "users");
    loadIntoEditor("SELECT 10");
    await raf();
    const opened = tabStore.getState().tabs.at(-1)!;
    expect(opened).toMatchObject({ tabType: "query", table: "Query 2", query: "SELECT 10" });
    expect(tabStore.getState().activeTabId).toBe(opened.id);
  });

  it("runs from history in a new tab, through the confirmation", async () => {
    const { sent } = queryTab("", { execute_query_multi: () => rowsReply(1) });
    runFromHistory("DROP TABLE t");
    await raf();
    expect(tabStore.getState().tabs).toHaveLength(2);
    await vi.waitFor(() => expect(queryConfirmStore.getState().pending).toBe("DROP TABLE t"));
    expect(runs(sent)).toEqual([]);
  });
});

describe("Cancel and Format", () => {
  beforeEach(() => toastStore.setState({ notifications: [] }));
  it.each([
    // The run's own reply says whether it was cancelled.
    ["success", () => null, null],
    [
      "failure",
      () => {
        throw "no query is running";
      },
      { message: "no query is running", type: "error" },
    ],
  ])("cancel %s", async (_name, reply, toast) => {
    const answer = deferred<MultiQueryResult>();
    const { id, sent } = queryTab("SELECT pg_sleep(10)", { execute_query_multi: () => answer.promise, cancel_query: reply });
    const running = runInTab(id, "SELECT pg_sleep(10)");
    const runId = runs(sent)[0]!.args.runId;
    expect(runId).toMatch(/^run-/);
    await cancelRun(id);
    expect(sent.filter((s) => s.cmd === "cancel_query")).toEqual([{ cmd: "cancel_query", args: { connectionId: "c1", runId } }]);
    expect(toastStore.getState().notifications).toMatchObject(toast ? [toast] : []);
    answer.resolve(rowsReply(1));
    await running;
  });

  it("cancel sends nothing while the tab runs nothing", async () => {
    const { id, sent } = queryTab("SELECT 1");
    await cancelRun(id);
    expect(sent).toEqual([]);
  });

  it("formats the text, and leaves text the formatter refuses", async () => {
    const { id } = queryTab("select a,b from t where x=1");
    await formatTab(id, "mariadb");
    expect(tab(id).query).toBe("select\n  a,\n  b\nfrom\n  t\nwhere\n  x = 1");
    setQueryText(id, "select 'unclosed");
    await formatTab(id, "postgresql");
    expect(tab(id).query).toBe("select 'unclosed");
  });
});
