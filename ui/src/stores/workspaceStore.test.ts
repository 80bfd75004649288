import { beforeEach, describe, expect, it } from "vitest";
import { installFakeBridge } from "../test/fakeBridge";
import { ALWAYS, NewestReply, whenCurrent, workspaceStore } from "./workspaceStore";

const store = () => workspaceStore.getState();
const settle = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  store().leave();
});

describe("workspace store", () => {
  it("grows the generation on every connect, switch and leave, and empties what the target owned", () => {
    const first = store().open("pg", "shop");
    store().populate(["shop", "archive"], ["public"], [{ name: "t", schema: "public", table_type: "BASE TABLE" }]);
    const switched = store().open("pg", "archive");
    expect(switched.generation).toBe(first.generation + 1);
    expect(store().target).toEqual({ connectionId: "pg", database: "archive", generation: switched.generation });
    expect(store().lookups?.target).toBe(switched);
    store().leave();
    expect(store()).toMatchObject({ target: null, lookups: null, databases: [], tables: [], currentSchema: null });
    expect(store().generation).toBe(switched.generation + 1);
  });

  it("whenCurrent lets a reply land only in the generation it was asked in, and only while its owner wants it", () => {
    const { generation } = store().open("pg", "shop");
    const slot = new NewestReply();
    const older = slot.ask();
    const newer = slot.ask();
    expect([whenCurrent(older, generation), whenCurrent(newer, generation)]).toEqual([false, true]);
    slot.drop();
    expect(whenCurrent(newer, generation)).toBe(false);
    expect(whenCurrent(ALWAYS, generation)).toBe(true);
    store().open("pg", "shop");
    expect(whenCurrent(ALWAYS, generation)).toBe(false);
  });

  it("refreshTree lists all three at once, changes nothing when one fails, and drops a reply of another generation", async () => {
    store().open("pg", "shop");
    const sent = installFakeBridge({
      get_databases: () => ["shop"],
      get_schemas: () => ["public", "audit"],
      get_tables: (args) => [{ name: "t", schema: args.schema as string, table_type: "BASE TABLE" }],
    });
    store().setCurrentSchema("audit");
    await store().refreshTree();
    expect(store()).toMatchObject({ databases: ["shop"], schemas: ["public", "audit"], tables: [{ schema: "audit" }] });
    expect(sent.map((c) => c.cmd).sort()).toEqual(["get_databases", "get_schemas", "get_tables"]);
    installFakeBridge({ get_databases: () => ["other"], get_schemas: () => [] });
    await store().refreshTree("public");
    expect(store().databases).toEqual(["shop"]);
    installFakeBridge({ get_databases: () => ["late"], get_schemas: () => [], get_tables: () => [] });
    const late = store().refreshTree();
    store().open("pg", "archive");
    await late;
    expect(store().databases).toEqual(["shop"]);
  });

  it("refreshTree lands only the newest schema's tables when an older reply comes back after it", async () => {
    store().open("pg", "shop");
    let releaseMany: () => void = () => {};
    const manyHeld = new Promise<void>((resolve) => (releaseMany = resolve));
    installFakeBridge({
      get_databases: () => ["shop"],
      get_schemas: () => ["many", "few"],
      get_tables: async (args) => {
        if (args.schema === "many") await manyHeld;
        return [{ name: `${args.schema as string}_00000`, schema: args.schema as string, table_type: "BASE TABLE" }];
      },
    });
    const many = store().refreshTree("many");
    await store().refreshTree("few");
    releaseMany();
    await many;
    expect(store().tables.map((t) => t.schema)).toEqual(["few"]);
  });

  it("reads a table's columns once per target, forgets them on a switch, and keeps no failure", async () => {
    let answer = ["id"];
    const sent = installFakeBridge({
      get_table_columns: ({ table }) => {
        if (table === "broken") throw "no such table";
        return answer.map((name) => ({ name }));
      },
    });
    store().open("pg", "shop");
    expect((await store().loadColumns("public", "t"))?.map((c) => c.name)).toEqual(["id"]);
    await store().loadColumns("public", "t");
    expect(await store().loadColumns("public", "broken")).toBeNull();
    await store().loadColumns("public", "broken");
    expect(sent.map((c) => c.args.table)).toEqual(["t", "broken", "broken"]);
    answer = ["other"];
    store().open("pg", "archive");
    expect(store().columns).toEqual({});
    expect((await store().loadColumns("public", "t"))?.map((c) => c.name)).toEqual(["other"]);
  });

  it("drops columns that arrive after the switch", async () => {
    let reply: (value: unknown) => void = () => {};
    installFakeBridge({ get_table_columns: () => new Promise((r) => (reply = r)) });
    store().open("pg", "shop");
    const loading = store().loadColumns("public", "t");
    await settle();
    store().open("pg", "archive");
    reply([{ name: "old" }]);
    expect(await loading).toBeNull();
    expect(store().columns).toEqual({});
  });

  it("tells where a foreign key points from its schema's graph, read once per schema and target", async () => {
    const key = (fk_ref: unknown) => ({ name: "customer_id", fk_ref });
    const sent = installFakeBridge({
      get_schema_graph: ({ schema }) => ({
        tables: [
          { name: "orders", schema, table_type: "BASE TABLE", columns: [key(["crm", "customers", "id"]), key(null)] },
          { name: "notes", schema, table_type: "BASE TABLE", columns: [key(null)] },
        ],
        relationships: [],
      }),
    });
    store().open("pg", "shop");
    const lookups = store().lookups!;
    expect(await lookups.foreignKey("public", "orders", "customer_id")).toEqual(["crm", "customers", "id"]);
    expect(await lookups.foreignKey("public", "notes", "customer_id")).toBeNull();
    expect(await lookups.foreignKey("public", "missing", "customer_id")).toBeNull();
    expect(await lookups.foreignKey("sales", "orders", "nothing")).toBeNull();
    expect(sent.map((c) => c.args.schema)).toEqual(["public", "sales"]);
    store().open("pg", "archive");
    await store().lookups!.foreignKey("public", "orders", "customer_id");
    expect(sent).toHaveLength(3);
  });

  it("reads a referenced table's first rows without their count, once per table and target", async () => {
    const sent = installFakeBridge({
      get_table_data: ({ table }) => ({
        columns: [{ name: "id" }],
        rows: table === "customers" ? [[7]] : [],
        total_rows: null,
        page: 1,
        page_size: 50,
        execution_time_ms: null,
      }),
    });
    store().open("pg", "shop");
    const lookups = store().lookups!;
    expect((await lookups.referencedRows("crm", "customers", 50)).rows).toEqual([[7]]);
    await lookups.referencedRows("crm", "customers", 50);
    await lookups.referencedRows("crm", "regions", 50);
    expect(sent.map((c) => c.args)).toEqual([
      { connectionId: "pg", schema: "crm", table: "customers", page: 1, pageSize: 50, countRows: false },
      { connectionId: "pg", schema: "crm", table: "regions", page: 1, pageSize: 50, countRows: false },
    ]);
    store().open("pg", "archive");
    await store().lookups!.referencedRows("crm", "customers", 50);
    expect(sent).toHaveLength(3);
  });
});
