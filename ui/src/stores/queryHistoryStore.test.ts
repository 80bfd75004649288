import { beforeEach, describe, expect, it } from "vitest";
import { installFakeBridge } from "../test/fakeBridge";
import { deferred, historyEntry, savedQuery } from "../test/queryRecords";
import { queryHistoryStore } from "./queryHistoryStore";

const initial = queryHistoryStore.getState();
beforeEach(() => queryHistoryStore.setState(initial, true));
const store = () => queryHistoryStore.getState();

describe("invalidateHistory", () => {
  it.each([
    ["no scope", null, "c1", true],
    ["same connection", "c1", "c1", true],
    ["another connection", "c1", "c2", false],
  ])("%s", (_name, scope, ran, stale) => {
    queryHistoryStore.setState({ historyScope: scope, historyStale: false });
    store().invalidateHistory(ran);
    expect(store().historyStale).toBe(stale);
  });
});

describe("loadHistory", () => {
  it("asks for 200 entries of the connection and clears stale", async () => {
    const sent = installFakeBridge({ get_query_history: () => [historyEntry({ id: "h1" })] });
    store().setHistoryScope("c1");
    await store().loadHistory("c1");
    expect(sent).toEqual([{ cmd: "get_query_history", args: { connectionId: "c1", limit: 200, offset: 0 } }]);
    expect(store()).toMatchObject({ historyStale: false, historyLoading: false, history: [historyEntry({ id: "h1" })] });
  });

  it("sends null for an empty connection and keeps a failure's text", async () => {
    const sent = installFakeBridge({
      get_query_history: () => {
        throw "catalog gone";
      },
    });
    await store().loadHistory("");
    expect(sent[0]!.args).toEqual({ connectionId: null, limit: 200, offset: 0 });
    expect(store()).toMatchObject({ historyError: "catalog gone", historyLoading: false, historyStale: true });
  });

  it("drops a reply for a connection the views no longer show", async () => {
    const first = deferred<unknown>();
    installFakeBridge({
      get_query_history: (args) => (args.connectionId === "c1" ? first.promise : [historyEntry({ id: "mine", connection_id: "c2" })]),
    });
    store().setHistoryScope("c1");
    const late = store().loadHistory("c1");
    store().setHistoryScope("c2");
    await store().loadHistory("c2");
    first.resolve([historyEntry({ id: "old" })]);
    await late;
    expect(store().history!.map((e) => e.id)).toEqual(["mine"]);
  });
  it("loads again when a run ends while a load is under way, so its entry shows", async () => {
    const replies = [deferred<unknown>(), deferred<unknown>()];
    let asked = 0;
    installFakeBridge({ get_query_history: () => replies[asked++]!.promise });
    store().setHistoryScope("c1");
    const loading = store().loadHistory("c1");
    store().invalidateHistory("c1");
    replies[0]!.resolve([historyEntry({ id: "before" })]);
    await Promise.resolve();
    replies[1]!.resolve([historyEntry({ id: "new" }), historyEntry({ id: "before" })]);
    await loading;
    expect(asked).toBe(2);
    expect(store().history!.map((e) => e.id)).toEqual(["new", "before"]);
  });
});

describe("saved queries", () => {
  it("applies only the newest load", async () => {
    const first = deferred<unknown>();
    installFakeBridge({
      get_saved_queries: (args) => (args.connectionId === "c1" ? first.promise : [savedQuery({ id: "s2" })]),
    });
    const late = store().loadSavedQueries("c1");
    await store().loadSavedQueries("c2");
    first.resolve([savedQuery({ id: "s1" })]);
    await late;
    expect(store().savedQueries!.map((q) => q.id)).toEqual(["s2"]);
  });

  it("saves, reloads the connection's list and returns the new record", async () => {
    const created = savedQuery({ id: "s9", name: "x" });
    const sent = installFakeBridge({ save_query: () => created, get_saved_queries: () => [created] });
    await expect(store().saveCurrentQuery("c1", "x", "SELECT 1", "f")).resolves.toEqual(created);
    expect(sent.map((s) => s.cmd)).toEqual(["save_query", "get_saved_queries"]);
    expect(sent[0]!.args).toEqual({ connectionId: "c1", name: "x", queryText: "SELECT 1", folder: "f" });
    expect(store().savedQueries).toEqual([created]);
  });

  it("passes a save's failure to the caller", async () => {
    installFakeBridge({
      save_query: () => {
        throw "Name must be 1–200 characters";
      },
    });
    await expect(store().saveCurrentQuery("c1", "", "SELECT 1", "")).rejects.toBe("Name must be 1–200 characters");
  });

  it.each([
    ["success removes it", () => null, ["s2"]],
    [
      "failure keeps the list",
      () => {
        throw "no";
      },
      ["s1", "s2"],
    ],
  ])("delete: %s", async (_name, reply, left) => {
    installFakeBridge({ delete_saved_query: reply });
    queryHistoryStore.setState({ savedQueries: [savedQuery({ id: "s1" }), savedQuery({ id: "s2" })] });
    await store().deleteSavedQuery("s1");
    expect(store().savedQueries!.map((q) => q.id)).toEqual(left);
  });
});

describe("favourites and clearing", () => {
  it("flips the star at once and reads it back when the toggle fails", async () => {
    const reload = deferred<unknown>();
    installFakeBridge({
      set_history_favorite: () => {
        throw "History entry not found";
      },
      get_query_history: () => reload.promise,
    });
    queryHistoryStore.setState({ history: [historyEntry({ id: "h1" })], historyScope: "c1" });
    const toggling = store().toggleFavorite("h1", "c1");
    expect(store().history![0]!.favorite).toBe(true);
    reload.resolve([historyEntry({ id: "h1", favorite: false })]);
    await toggling;
    expect(store().history![0]!.favorite).toBe(false);
  });

  it.each([
    ["success empties it", () => null, []],
    [
      "failure keeps it",
      () => {
        throw "no";
      },
      ["h1"],
    ],
  ])("clear: %s", async (_name, reply, left) => {
    installFakeBridge({ clear_query_history: reply });
    queryHistoryStore.setState({ history: [historyEntry({ id: "h1" })] });
    await store().clearHistory("c1");
    expect(store().history!.map((e) => e.id)).toEqual(left);
  });
});
