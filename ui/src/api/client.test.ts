import { describe, expect, it } from "vitest";
import { installFakeBridge } from "../test/fakeBridge";
import * as api from "./index";

// The commands the interface deliberately has no function for.
const NOT_SENT = [
  "greet",
  "execute_query",
  "refresh_connection",
  "delete_connection_ssh_password",
  "delete_connection_ssh_passphrase",
  "clear_recent_connections",
];

describe("command client", () => {
  it("has one function per command, 88 in all, none for the commands views never send", async () => {
    const sent = installFakeBridge();
    const functions = Object.values(api).filter((value) => typeof value === "function");
    for (const fn of functions) {
      await (fn as (...args: unknown[]) => Promise<unknown>)("x", "x", "x", "x", "x", "x", "x").catch(
        () => undefined,
      );
    }
    const names = sent.map((call) => call.cmd);
    expect(names).toHaveLength(88);
    expect(new Set(names).size).toBe(88);
    expect(names.filter((name) => NOT_SENT.includes(name))).toEqual([]);
    expect(names.every((name) => /^[a-z]+(_[a-z]+)*$/.test(name))).toBe(true);
  });

  it.each([
    [() => api.getConnections(), "get_connections", {}],
    [() => api.getQueryHistory(), "get_query_history", {}],
    [() => api.getTables("c1"), "get_tables", { connectionId: "c1" }],
    [
      () => api.getTableData("c1", "public", "users", 2, 50, [], null),
      "get_table_data",
      { connectionId: "c1", schema: "public", table: "users", page: 2, pageSize: 50, filters: [], sorts: null },
    ],
    [
      () => api.saveQuery({ connectionId: "c1", name: "n", queryText: "select 1", folder: "f" }),
      "save_query",
      { connectionId: "c1", name: "n", queryText: "select 1", folder: "f" },
    ],
    [
      () => api.updateSavedQuery("q1", { queryText: "select 2" }),
      "update_saved_query",
      { id: "q1", patch: { queryText: "select 2" } },
    ],
    [
      () => api.renameSchema("c1", "a", "b"),
      "rename_schema",
      { connectionId: "c1", oldName: "a", newName: "b" },
    ],
    [
      () => api.compareSchemas("s", "public", "t", "public"),
      "compare_schemas",
      { sourceConnectionId: "s", sourceSchema: "public", targetConnectionId: "t", targetSchema: "public" },
    ],
    [() => api.buildObjectDdl("c1", "role", null), "build_object_ddl", { connectionId: "c1", kind: "role", params: null }],
  ])("call %# sends %s with its camelCase keys", async (call, cmd, args) => {
    const sent = installFakeBridge({ [cmd]: () => null });
    await call();
    expect(sent).toEqual([{ cmd, args }]);
  });

  it("resolves with the backend's value and rejects with its error string", async () => {
    installFakeBridge({
      get_recent_connections: ({ limit }) => [{ connection_id: "c1", opened_at: `limit ${String(limit)}` }],
      db_disconnect: () => {
        throw "Connection not found";
      },
    });
    await expect(api.getRecentConnections(8)).resolves.toEqual([
      { connection_id: "c1", opened_at: "limit 8" },
    ]);
    await expect(api.dbDisconnect("gone")).rejects.toBe("Connection not found");
  });
});
