import { beforeEach, describe, expect, it } from "vitest";
import type { SchemaGraph } from "../api/types";
import { fk, graphOf, pk, column, tableNode } from "../test/schemaGraphs";
import { installFakeBridge, type SentCommand } from "../test/fakeBridge";
import { ColumnCache } from "./columnCache";
import { SQL_KEYWORDS } from "./keywords";
import { provideCompletions, tableContext } from "./provider";
import { statementScope } from "./statementScope";

const A = { connectionId: "A", database: "shop" };
const B = { connectionId: "B", database: "shop" };
const publicGraph = graphOf([
  tableNode("users", [pk(), column("name")]),
  tableNode("orders", [pk(), fk("user_id", "public", "users")]),
]);
const salesGraph = graphOf([
  tableNode("orders", [pk("order_no"), column("amount")], "sales"),
  tableNode("regions", [pk()], "sales"),
]);
const workspace = {
  tables: [
    { name: "users", schema: "public", table_type: "BASE TABLE" },
    { name: "orders", schema: "public", table_type: "BASE TABLE" },
    { name: "orders", schema: "sales", table_type: "BASE TABLE" },
  ],
  currentSchema: "public" as string | null,
};
const labels = (result: ReturnType<typeof provideCompletions>) => result.suggestions.map((s) => s.label);
const graphsSent = (sent: SentCommand[]) => sent.filter((c) => c.cmd === "get_schema_graph").map((c) => c.args);
const settle = () => new Promise((r) => setTimeout(r, 0));

let cache: ColumnCache;
beforeEach(() => {
  cache = new ColumnCache();
});

describe("table context", () => {
  it.each([
    ["SELECT * FROM users WHERE users.", { schema: null, table: "users" }],
    ["SELECT public.users.", { schema: "public", table: "users" }],
    ["WHERE users.  ", { schema: null, table: "users" }],
    ["x.y.z.", { schema: "y", table: "z" }],
    ['SELECT "users".', null],
    ["SELECT café.", null],
    ["SELECT naïve_x.", null],
    ["SELECT users", null],
    ["", null],
  ])("%j", (text, expected) => {
    expect(tableContext(text)).toEqual(expected);
  });
});

describe("provideCompletions", () => {
  it("misses once with one graph request, then answers the columns in order", async () => {
    const sent = installFakeBridge({ get_schema_graph: () => publicGraph });
    const line = "SELECT * FROM users WHERE users.";
    expect(provideCompletions(line, workspace, A, cache)).toEqual({ suggestions: [], incomplete: true });
    expect(graphsSent(sent)).toEqual([{ connectionId: "A", schema: "public" }]);
    await settle();
    expect(provideCompletions(line, workspace, A, cache)).toEqual({
      suggestions: [
        { label: "id", kind: "column" },
        { label: "name", kind: "column" },
      ],
      incomplete: false,
    });
    expect(graphsSent(sent)).toHaveLength(1);
  });

  it("a written schema wins over the current one, and the whole schema is cached", async () => {
    installFakeBridge({ get_schema_graph: ({ schema }) => (schema === "sales" ? salesGraph : publicGraph) });
    provideCompletions("SELECT sales.orders.", workspace, A, cache);
    await settle();
    expect(labels(provideCompletions("SELECT sales.orders.", workspace, A, cache))).toEqual(["order_no", "amount"]);
    expect(cache.get(A, "sales", "regions")?.map((c) => c.name)).toEqual(["id"]);
  });

  it("outside a table context: the keywords in order, then the current schema's tables once each", () => {
    const result = provideCompletions("SELECT * FROM ", workspace, A, cache);
    expect(labels(result)).toEqual([...SQL_KEYWORDS, "users", "orders"]);
    expect(labels(result)[0]).toBe("SELECT");
    expect(SQL_KEYWORDS).toHaveLength(63);
    expect(labels(provideCompletions("", { ...workspace, currentSchema: null }, A, cache)).slice(63)).toEqual([
      "users",
      "orders",
    ]);
  });

  it("without a current or written schema, fills public yet never answers columns", async () => {
    const sent = installFakeBridge({ get_schema_graph: () => publicGraph });
    const none = { ...workspace, currentSchema: null };
    provideCompletions("users.", none, A, cache);
    await settle();
    expect(provideCompletions("users.", none, A, cache)).toEqual({ suggestions: [], incomplete: true });
    expect(graphsSent(sent).map((a) => a.schema)).toEqual(["public"]);
  });

  it.each([
    ["a MySQL connection's refusal", "Schema visualizer not supported for MySQL"],
    ["a server error", 'permission denied for schema "public"'],
  ])("swallows %s and remembers the miss until the generation changes", async (_case, text) => {
    const sent = installFakeBridge({
      get_schema_graph: () => {
        throw text;
      },
    });
    const first = { ...A, generation: 1 };
    provideCompletions("users.", workspace, first, cache);
    await settle();
    expect(provideCompletions("users.", workspace, first, cache)).toEqual({ suggestions: [], incomplete: false });
    provideCompletions("orders.", workspace, first, cache);
    expect(graphsSent(sent)).toHaveLength(1);
    provideCompletions("users.", workspace, { ...A, generation: 2 }, cache);
    expect(graphsSent(sent)).toHaveLength(2);
  });

  it("on MySQL and MariaDB reads the one table's columns, and a missing table once", async () => {
    const mysqlCache = new ColumnCache(() => "mysql");
    const sent = installFakeBridge({
      get_table_columns: ({ table }) => {
        if (table !== "users") throw "Table 'shop.nope' doesn't exist";
        return [{ name: "id" }, { name: "email" }];
      },
    });
    provideCompletions("users.", workspace, A, mysqlCache);
    provideCompletions("nope.", workspace, A, mysqlCache);
    await settle();
    expect(labels(provideCompletions("users.", workspace, A, mysqlCache))).toEqual(["id", "email"]);
    expect(provideCompletions("nope.", workspace, A, mysqlCache)).toEqual({ suggestions: [], incomplete: false });
    expect(sent.map((c) => [c.cmd, c.args.schema, c.args.table])).toEqual([
      ["get_table_columns", "public", "users"],
      ["get_table_columns", "public", "nope"],
    ]);
  });

  it("sends nothing without an open connection", () => {
    const sent = installFakeBridge({ get_schema_graph: () => publicGraph });
    expect(provideCompletions("users.", workspace, null, cache).incomplete).toBe(true);
    expect(sent).toEqual([]);
  });

  it("misses that overlap for one schema share one request", async () => {
    let answer: (graph: SchemaGraph) => void = () => {};
    const sent = installFakeBridge({ get_schema_graph: () => new Promise<SchemaGraph>((r) => (answer = r)) });
    provideCompletions("users.", workspace, A, cache);
    provideCompletions("u.", workspace, A, cache);
    provideCompletions("orders.", workspace, A, cache);
    await settle();
    expect(graphsSent(sent)).toHaveLength(1);
    answer(publicGraph);
    await settle();
    expect(labels(provideCompletions("orders.", workspace, A, cache))).toEqual(["id", "user_id"]);
  });

  it("keeps each connection's columns apart: B's users never shows A's", async () => {
    const graphs: Record<string, SchemaGraph> = {
      A: publicGraph,
      B: graphOf([tableNode("users", [pk("uid")])]),
    };
    installFakeBridge({ get_schema_graph: ({ connectionId }) => graphs[connectionId as string]! });
    provideCompletions("users.", workspace, A, cache);
    await settle();
    expect(provideCompletions("users.", workspace, B, cache)).toEqual({ suggestions: [], incomplete: true });
    await settle();
    expect(labels(provideCompletions("users.", workspace, B, cache))).toEqual(["uid"]);
    expect(labels(provideCompletions("users.", workspace, { ...A, database: "other" }, cache))).toEqual([]);
  });

  it("keeps only the scope asked about last: a switch drops the old columns, and a late answer lands nowhere", async () => {
    let answer: (graph: SchemaGraph) => void = () => {};
    const sent = installFakeBridge({
      get_schema_graph: ({ connectionId }) =>
        connectionId === "A" ? publicGraph : new Promise<SchemaGraph>((r) => (answer = r)),
    });
    provideCompletions("users.", workspace, A, cache);
    await settle();
    expect(labels(provideCompletions("users.", workspace, A, cache))).toEqual(["id", "name"]);
    provideCompletions("users.", workspace, B, cache);
    const second = { ...A, generation: 2 };
    expect(provideCompletions("users.", workspace, second, cache)).toEqual({ suggestions: [], incomplete: true });
    answer(graphOf([tableNode("users", [pk("uid")])]));
    await settle();
    expect(labels(provideCompletions("users.", workspace, second, cache))).toEqual(["id", "name"]);
    expect(graphsSent(sent).map((a) => a.connectionId)).toEqual(["A", "B", "A"]);
    // B's answer came after the switch to A's second generation: it was never kept.
    expect(provideCompletions("users.", workspace, B, cache)).toEqual({ suggestions: [], incomplete: true });
    expect(graphsSent(sent)).toHaveLength(4);
  });

  it("where a column goes, offers the columns of the statement's tables before the keywords", async () => {
    const sent = installFakeBridge({ get_schema_graph: ({ schema }) => (schema === "sales" ? salesGraph : publicGraph) });
    const text = "select pri from users u join sales.orders o on ";
    const ask = (before: string) => provideCompletions(before, workspace, A, cache, statementScope(text, before.length));
    // Meanwhile the keywords and tables, and an answer to be asked again.
    expect(ask("select pri")).toEqual({ suggestions: provideCompletions("", workspace, A, cache).suggestions, incomplete: true });
    await settle();
    expect(graphsSent(sent).map((a) => a.schema)).toEqual(["public", "sales"]);
    const columns = ["id", "name", "order_no", "amount"];
    expect(labels(ask("select pri"))).toEqual([...columns, ...SQL_KEYWORDS, "users", "orders"]);
    expect(ask("select pri").incomplete).toBe(false);
    expect(labels(ask(text))).toEqual([...columns, ...SQL_KEYWORDS, "users", "orders"]);
    // A table's place offers tables, not columns.
    expect(labels(ask("select pri from "))).toEqual([...SQL_KEYWORDS, "users", "orders"]);
  });

  it("after an alias and a dot, the columns of the table it stands for", async () => {
    installFakeBridge({ get_schema_graph: ({ schema }) => (schema === "sales" ? salesGraph : publicGraph) });
    const text = "select o. from sales.orders o";
    const scope = statementScope(text, "select o.".length);
    provideCompletions("select o.", workspace, A, cache, scope);
    await settle();
    expect(labels(provideCompletions("select o.", workspace, A, cache, scope))).toEqual(["order_no", "amount"]);
  });
});
