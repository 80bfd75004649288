import { beforeEach, describe, expect, it, vi } from "vitest";
import { changesStore } from "../stores/changesStore";
import { catalogStore } from "../stores/catalogStore";
import { toastStore } from "../stores/toastStore";
import { installFakeBridge, type SentCommand } from "../test/fakeBridge";
import { PG_SHOP, SQLITE_DEMO, openWorkspace, resetQueue } from "../test/queueRecords";
import { connection } from "../test/records";
import { resetStores } from "../test/resetStores";
import { commitAll, type CommitEffects } from "./commit";
import { workspaceStore } from "../stores/workspaceStore";

const store = () => changesStore.getState();
const toasts = () => toastStore.getState().notifications.map((t) => [t.type, t.message]);
const statuses = () => store().changesQueue.map((c) => c.status);

function effects() {
  return {
    closeTabsForTable: vi.fn<CommitEffects["closeTabsForTable"]>(),
    reloadActiveTable: vi.fn<CommitEffects["reloadActiveTable"]>(),
    refreshTree: vi.fn<CommitEffects["refreshTree"]>(),
  };
}

/** execute_change answers null, or throws the text for the sql/table named in failures. */
function bridge(failures: Record<string, string> = {}): SentCommand[] {
  return installFakeBridge({
    execute_change: (args) => {
      const change = args.change as Record<string, string>;
      const failure = failures[change.sql ?? change.table ?? ""];
      if (failure) throw failure;
      return null;
    },
  });
}

const ddl = (sql: string) => store().addChange({ type: "ddl", sql });
const sentIds = (sent: SentCommand[]) =>
  sent.filter((s) => s.cmd === "execute_change").map((s) => (s.args.change as { id: string }).id);

beforeEach(() => {
  resetStores();
  resetQueue();
  catalogStore.setState({
    connections: [connection({ id: "pg", name: "Shop PG" }), connection({ id: "demo", name: "Demo", db_type: "sqlite" })],
  });
});

describe("commitAll", () => {
  it("a database switch after the first of three changes sends none to the new database; two stay queued", async () => {
    const reached: string[] = [];
    installFakeBridge({
      execute_change: () => {
        reached.push(workspaceStore.getState().target!.database);
        // The user switches database (same connection id) while the first change is applied.
        if (reached.length === 1) workspaceStore.getState().open("pg", "postgres");
        return null;
      },
    });
    ["a", "b", "c"].forEach(ddl);
    const fx = effects();
    await commitAll(fx);
    expect(reached).toEqual(["shop"]);
    expect(statuses()).toEqual(["committed", "pending", "pending"]);
    expect(toasts()).toEqual([
      ["error", "The workspace changed during the commit; 2 changes were not sent"],
      ["success", "1 change(s) committed"],
    ]);
    expect(fx.reloadActiveTable).not.toHaveBeenCalled();
    expect(store().committing).toBe(false);
  });

  it("stops at the failing entry: the first committed, the second failed, the third pending", async () => {
    const sent = bridge({ b: "duplicate key" });
    ["a", "b", "c"].forEach(ddl);
    const fx = effects();
    await commitAll(fx);
    expect(sentIds(sent)).toEqual(["ch-1", "ch-2"]);
    expect(statuses()).toEqual(["committed", "failed", "pending"]);
    expect(store().changesQueue[1]!.error).toBe("duplicate key");
    expect(toasts()).toEqual([
      ["error", "Change failed: duplicate key"],
      ["success", "1 change(s) committed"],
    ]);
    expect(fx.reloadActiveTable).toHaveBeenCalledTimes(1);
  });

  it("sends each change on the open connection, the row objects as JSON text", async () => {
    const sent = bridge();
    store().addChange({ type: "insert", schema: "public", table: "t", primaryKey: {}, newData: {} });
    store().stageCellEdit("public", "t", { id: 1 }, { a: "x" }, { a: "y" });
    await commitAll(effects());
    expect(sent.map((s) => s.args)).toEqual([
      { connectionId: "pg", change: { type: "insert", id: "ch-1", schema: "public", table: "t", data: "{}" } },
      {
        connectionId: "pg",
        change: {
          type: "update",
          id: "ch-2",
          schema: "public",
          table: "t",
          primary_key: '{"id":1}',
          old_data: '{"a":"x"}',
          new_data: '{"a":"y"}',
        },
      },
    ]);
  });

  it("with no connection open shows the error and sends nothing", async () => {
    const sent = bridge();
    ddl("a");
    openWorkspace(null);
    await commitAll(effects());
    expect(sent).toEqual([]);
    expect(toasts()).toEqual([["error", "No active connection"]]);
  });

  it("keeps the changes of another database pending until that one is open again", async () => {
    const sent = bridge();
    store().stageCellEdit("public", "t", { id: 1 }, { a: "x" }, { a: "y" });
    openWorkspace(SQLITE_DEMO);
    await commitAll(effects());
    expect(sent).toEqual([]);
    expect(statuses()).toEqual(["pending"]);
    expect(toasts()).toEqual([["info", "1 change(s) kept: Shop PG (shop) is not open"]]);

    openWorkspace({ connectionId: "pg", database: "postgres" });
    await commitAll(effects());
    expect(sent).toEqual([]);

    openWorkspace(PG_SHOP);
    await commitAll(effects());
    expect(sent.map((s) => s.args.connectionId)).toEqual(["pg"]);
    expect(statuses()).toEqual(["committed"]);
  });

  it("commits the open database's entries and reports the others kept", async () => {
    const sent = bridge();
    ddl("on shop");
    openWorkspace(SQLITE_DEMO);
    ddl("on demo");
    await commitAll(effects());
    expect(sentIds(sent)).toEqual(["ch-2"]);
    expect(toasts()).toEqual([
      ["success", "1 change(s) committed"],
      ["info", "1 change(s) kept: Shop PG (shop) is not open"],
    ]);
  });

  it("ignores a second commit while one runs and leaves what is staged meanwhile pending", async () => {
    let release!: () => void;
    const sent = installFakeBridge({ execute_change: () => new Promise<null>((done) => (release = () => done(null))) });
    ddl("a");
    const first = commitAll(effects());
    await vi.waitFor(() => expect(sent).toHaveLength(1));
    ddl("b");
    await commitAll(effects());
    release();
    await first;
    expect(sentIds(sent)).toEqual(["ch-1"]);
    expect(statuses()).toEqual(["committed", "pending"]);
    expect(store().committing).toBe(false);
  });

  it("does nothing when only committed or failed entries remain", async () => {
    const sent = bridge();
    ddl("a");
    store().markChangeFailed("ch-1", "x");
    const fx = effects();
    await commitAll(fx);
    expect(sent).toEqual([]);
    expect(toasts()).toEqual([]);
    expect(fx.reloadActiveTable).not.toHaveBeenCalled();
  });

  it.each([
    ["a table drop closes its tabs and refreshes", { type: "drop_table", schema: "public", table: "t" }, true, true],
    [
      "a drop with its dependents staged for its table closes its tabs and refreshes",
      { type: "ddl", sql: 'DROP TABLE "public"."t" CASCADE', schema: "public", table: "t" },
      true,
      true,
    ],
    ["a table's statement other than its drop leaves its tabs", { type: "ddl", sql: "ALTER TABLE t ADD b int", schema: "public", table: "t" }, false, true],
    ["a table drop staged without its table leaves tabs", { type: "ddl", sql: "DROP TABLE public.t" }, false, true],
    ["a rebuild refreshes", { type: "rebuild_table", schema: "public", table: "t", sql: "x" }, false, true],
    ["a ddl opening with a comment and create refreshes", { type: "ddl", sql: "/* c */ create table x (a int)" }, false, true],
    ["a COMMENT ON does not refresh", { type: "ddl", sql: "COMMENT ON TABLE t IS 'x'" }, false, false],
    ["an empty table does not refresh", { type: "empty_table", schema: "public", table: "t" }, false, false],
  ] as const)("%s", async (_, change, closes, refreshes) => {
    bridge();
    store().addChange(change);
    const fx = effects();
    await commitAll(fx);
    expect(fx.closeTabsForTable.mock.calls).toEqual(closes ? [["public", "t"]] : []);
    expect(fx.refreshTree).toHaveBeenCalledTimes(refreshes ? 1 : 0);
  });

  it("lets a failing refresh pass", async () => {
    bridge();
    ddl("DROP TABLE x");
    const fx = effects();
    fx.refreshTree.mockRejectedValue("gone");
    await expect(commitAll(fx)).resolves.toBeUndefined();
    expect(statuses()).toEqual(["committed"]);
  });
});
