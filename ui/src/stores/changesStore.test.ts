import { changeTitle } from "./changeTitle";
import { beforeEach, describe, expect, it } from "vitest";
import { changesStore, type DiffItem } from "./changesStore";
import { PG_SHOP, SQLITE_DEMO, openWorkspace, resetQueue } from "../test/queueRecords";

const store = () => changesStore.getState();
const queue = () => store().changesQueue;

beforeEach(() => resetQueue());

describe("staging", () => {
  it("numbers entries ch-1, ch-2, … and starts again after a reset", () => {
    expect(store().addChange({ type: "empty_table", schema: "public", table: "t" })).toBe("ch-1");
    expect(store().addChange({ type: "drop_table", schema: "public", table: "t" })).toBe("ch-2");
    store().reset();
    expect(store().addChange({ type: "ddl", sql: "SELECT 1" })).toBe("ch-1");
  });

  it("stamps each entry with the connection and database open when it was staged", () => {
    store().addChange({ type: "ddl", sql: "a" });
    openWorkspace(SQLITE_DEMO);
    store().addChange({ type: "ddl", sql: "b" });
    expect(queue().map((c) => [c.connectionId, c.database])).toEqual([
      ["pg", "shop"],
      ["demo", "main"],
    ]);
  });

  it("refuses to stage with no connection open", () => {
    openWorkspace(null);
    expect(() => store().addChange({ type: "ddl", sql: "a" })).toThrow("No active connection");
    expect(queue()).toEqual([]);
  });

  it("fills the defaults of a new entry", () => {
    store().addChange({ type: "insert", schema: "public", table: "t", primaryKey: {}, newData: {} });
    expect(queue()[0]).toMatchObject({
      status: "pending",
      sql: "",
      oldData: null,
      description: null,
      primaryKey: {},
      newData: {},
    });
  });

  it.each([
    ["the same cell twice: one entry with the second value", [["name", "b"], ["name", "c"]], [{ name: "c" }]],
    ["two cells of one row: two entries", [["name", "b"], ["city", "x"]], [{ name: "b" }, { city: "x" }]],
  ])("edits %s", (_, edits, expected) => {
    for (const [columnName, value] of edits as [string, string][]) {
      store().stageCellEdit("public", "users", { id: 7 }, { [columnName]: "a" }, { [columnName]: value });
    }
    expect(queue().map((c) => c.newData)).toEqual(expected);
    expect(queue().every((c) => c.description === "Edit users")).toBe(true);
  });

  it.each([
    ["another row", { id: 8 }, PG_SHOP, "pending"],
    ["the same cell on another database", { id: 7 }, { connectionId: "pg", database: "other" }, "pending"],
    ["the same cell once the first edit is committed", { id: 7 }, PG_SHOP, "committed"],
  ] as const)("a second edit of %s adds an entry", (_, key, target, firstStatus) => {
    store().stageCellEdit("public", "users", { id: 7 }, { name: "a" }, { name: "b" });
    store().updateChange("ch-1", { status: firstStatus });
    openWorkspace(target);
    store().stageCellEdit("public", "users", key, { name: "a" }, { name: "c" });
    expect(queue()).toHaveLength(2);
  });

  it("marks and removes entries by id, and clears every status", () => {
    store().addChange({ type: "ddl", sql: "a" });
    store().addChange({ type: "ddl", sql: "b" });
    store().markChangeFailed("ch-1", "boom");
    store().markChangeCommitted("ch-2");
    store().removeChange("ch-3");
    expect(queue().map((c) => [c.status, c.error])).toEqual([
      ["failed", "boom"],
      ["committed", undefined],
    ]);
    store().clearChanges();
    expect(queue()).toEqual([]);
  });
});

describe("addDiffItems", () => {
  const item = (fields: Partial<DiffItem>): DiffItem => ({
    object_type: "table",
    name: "public.users",
    kind: "changed",
    detail: [],
    sync_sql: ["ALTER TABLE a", "ALTER TABLE b"],
    destructive: false,
    ...fields,
  });

  it.each([
    ["a safe item: one ddl entry per statement", item({}), ["ALTER TABLE a", "ALTER TABLE b"]],
    ["a destructive item: nothing", item({ destructive: true }), []],
    ["an item without statements: nothing", item({ sync_sql: [] }), []],
  ])("stages %s", (_, diff, statements) => {
    store().addDiffItems([diff]);
    expect(queue().map((c) => c.sql)).toEqual(statements);
    for (const c of queue()) {
      expect(c).toMatchObject({ type: "ddl", description: "Schema diff: table public.users (changed)" });
      expect(changeTitle(c)).toBe("public.users");
    }
  });

  it("stages on the target the items were compared on, not on the one open now", () => {
    openWorkspace({ connectionId: "pg", database: "other" });
    store().addDiffItems([item({ sync_sql: ["CREATE TABLE t ();"] })], PG_SHOP);
    store().addDiffItems([item({ sync_sql: ["CREATE TABLE u ();"] })]);
    expect(queue().map((c) => [c.sql, c.connectionId, c.database])).toEqual([
      ["CREATE TABLE t ();", "pg", "shop"],
      ["CREATE TABLE u ();", "pg", "other"],
    ]);
  });
});
