import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { installFakeBridge } from "../test/fakeBridge";
import * as api from "./index";

// The backend's command table, written by the build (tools/command_table_json) into the build
// directory beside ui/, or where MAROVENT_COMMAND_TABLE says.
interface TableRow {
  required: string[];
  optional: string[];
}
const tablePath = process.env.MAROVENT_COMMAND_TABLE ?? resolve(process.cwd(), "../build/command-table.json");

function readTable(): Record<string, TableRow> {
  try {
    return JSON.parse(readFileSync(tablePath, "utf8")) as Record<string, TableRow>;
  } catch (reason) {
    throw new Error(`no command table at ${tablePath} (make build writes it): ${String(reason)}`);
  }
}

// Commands the client has but the backend does not serve yet. The list only shrinks: a
// command listed here that the backend serves fails the test until it is taken off.
const NOT_BUILT = new Set<string>([
]);

// An argument that answers every field read, so that functions which pick the keys of a
// record argument send all of them.
const anything: unknown = new Proxy({}, { get: () => "x" });

// Every command the client's functions send, with the argument keys it sends.
async function sentByClient(): Promise<Map<string, string[]>> {
  const sent = installFakeBridge();
  const functions = Object.values(api).filter((value) => typeof value === "function");
  // A pure helper beside the commands (it returns no promise) sends nothing.
  let commands = 0;
  for (const fn of functions) {
    const call = fn as (...args: unknown[]) => unknown;
    const reply = call(anything, anything, anything, anything, anything, anything, anything);
    if (!(reply instanceof Promise)) continue;
    commands += 1;
    await reply.catch(() => undefined);
  }
  expect(sent).toHaveLength(commands);
  return new Map(sent.map(({ cmd, args }) => [cmd, Object.keys(args).sort()]));
}

describe("command client against the backend's command table", () => {
  it("sends only commands the backend serves, each with the keys it reads", async () => {
    const table = readTable();
    const mismatches: string[] = [];
    for (const [cmd, keys] of await sentByClient()) {
      const row = table[cmd];
      if (NOT_BUILT.has(cmd)) {
        if (row) mismatches.push(`${cmd}: served by the backend now, take it off NOT_BUILT`);
        continue;
      }
      if (!row) {
        mismatches.push(`${cmd}: not in the backend's command table`);
        continue;
      }
      const known = new Set([...row.required, ...row.optional]);
      for (const key of keys) if (!known.has(key)) mismatches.push(`${cmd}: sends unknown key ${key}`);
      for (const key of row.required) if (!keys.includes(key)) mismatches.push(`${cmd}: never sends ${key}`);
    }
    expect(mismatches).toEqual([]);
  });

  it.each([
    [() => api.getConnections(), "get_connections", {}],
    [() => api.getQueryHistory(), "get_query_history", {}],
    [() => api.getTables("c1"), "get_tables", { connectionId: "c1" }],
    [() => api.getSchemaGraph("c1", "s"), "get_schema_graph", { connectionId: "c1", schema: "s" }],
    [
      () => api.getSchemaGraph("c1", "s", { after: null, limit: 1000 }),
      "get_schema_graph",
      { connectionId: "c1", schema: "s", limit: 1000 },
    ],
    [
      () => api.getSchemaGraph("c1", "s", { after: "t9", limit: 1000 }),
      "get_schema_graph",
      { connectionId: "c1", schema: "s", after: "t9", limit: 1000 },
    ],
    [
      () => api.getTableData("c1", "public", "users", 2, 50, [], null),
      "get_table_data",
      { connectionId: "c1", schema: "public", table: "users", page: 2, pageSize: 50, filters: [], sorts: null },
    ],
    [
      () => api.getTableData("c1", "public", "users", 3, 50, null, null, false),
      "get_table_data",
      { connectionId: "c1", schema: "public", table: "users", page: 3, pageSize: 50, filters: null, sorts: null, countRows: false },
    ],
    [
      () => api.getFirstRows("c1", "crm", "customers", 50),
      "get_table_data",
      { connectionId: "c1", schema: "crm", table: "customers", page: 1, pageSize: 50, countRows: false },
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
    [
      () => api.getObjectDdl("c1", "s", "FUNCTION", "f"),
      "get_object_ddl",
      { connectionId: "c1", schema: "s", objectType: "FUNCTION", name: "f" },
    ],
    [
      () => api.getObjectDdl("c1", "s", "function", "f", { argumentTypes: [] }),
      "get_object_ddl",
      { connectionId: "c1", schema: "s", objectType: "function", name: "f", argumentTypes: [] },
    ],
    [
      () => api.getObjectDependencies("c1", "s", "trigger", "audit", { table: "lines" }),
      "get_object_dependencies",
      { connectionId: "c1", schema: "s", objectType: "trigger", name: "audit", table: "lines" },
    ],
    [
      () => api.dropSchema("c1", "s", false),
      "drop_schema",
      { connectionId: "c1", name: "s", cascade: false },
    ],
    [
      () => api.runMaintenance("c1", "sales", "orders", "reindex"),
      "run_maintenance",
      { connectionId: "c1", schema: "sales", table: "orders", action: "reindex" },
    ],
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
