import { describe, expect, it } from "vitest";
import { addFkDescription, addsForeignKeyTo, foreignKeyColumns, readForeignKey } from "./foreignKeys";
import { columnRequest, isReorder, isStale, moveRow, newRow, refusalText, tableRequest, type FoundColumn, type GridRow, type TableAction } from "./tableRows";

const row = (fields: Partial<GridRow>): GridRow => ({ ...newRow(false), ...fields });
const found = (name: string, type = "text"): FoundColumn => ({ name, type, nullable: true, default: null, is_pk: false });

describe("a row in the request", () => {
  it.each<[string, Partial<GridRow>, "create" | "edit", boolean, Record<string, unknown>]>([
    ["int8 auto-increment becomes bigserial", { name: "id", type: "int8", auto_increment: true, is_pk: true }, "create", false, { type: "bigserial", is_pk: true }],
    ["integer auto-increment becomes serial", { type: " Integer ", auto_increment: true }, "create", false, { type: "serial" }],
    ["int4 auto-increment becomes serial", { type: "int4", auto_increment: true }, "create", false, { type: "serial" }],
    ["smallint auto-increment becomes smallserial", { type: "smallint", auto_increment: true }, "create", false, { type: "smallserial" }],
    ["int2 auto-increment becomes smallserial", { type: "int2", auto_increment: true }, "create", false, { type: "smallserial" }],
    ["bigint without auto-increment stays", { type: "bigint" }, "create", false, { type: "bigint" }],
    ["an edit writes no serial", { type: "int8", auto_increment: true }, "edit", false, { type: "int8" }],
    ["varchar with a length", { type: "varchar", params: " 40 " }, "create", false, { type: "varchar(40)" }],
    ["numeric with precision", { type: "numeric", params: "10,2" }, "edit", false, { type: "numeric(10,2)" }],
    ["SQLite keeps integer and says AUTOINCREMENT", { type: "integer", auto_increment: true, is_pk: true }, "create", true, { type: "integer", auto_increment: true }],
  ])("%s", (_, fields, mode, sqlite, expected) => {
    expect(columnRequest(row(fields), { mode, sqlite })).toMatchObject(expected);
  });

  it("sends unique and auto_increment only where the row has them", () => {
    const explorerRow: GridRow = { id: "r", name: "a", type: "text", nullable: false, default: "'x'", is_pk: false };
    expect(columnRequest(explorerRow, { mode: "edit", sqlite: true })).toEqual({ name: "a", type: "text", nullable: false, default: "'x'", is_pk: false });
    expect(columnRequest(row({ name: "b" }), { mode: "create", sqlite: true })).not.toHaveProperty("auto_increment");
  });

  it("maps only the rows; old columns and the other keys go along", () => {
    const action: TableAction = { op: "edit", columns: [row({ name: "a", type: "varchar", params: "3" })], old_columns: [found("a")], rls: "force" };
    expect(tableRequest({ schema: "s", name: "t", action }, { mode: "edit", sqlite: false })).toEqual({
      schema: "s",
      name: "t",
      action: { op: "edit", columns: [{ name: "a", type: "varchar(3)", nullable: true, default: null, is_pk: false, unique: false }], old_columns: [found("a")], rls: "force" },
    });
  });

  it("makes only the first row of an empty grid the key", () => {
    expect(newRow(true)).toMatchObject({ name: "", type: "text", nullable: true, default: null, is_pk: true, params: "", auto_increment: false, unique: false });
    expect(newRow(false).is_pk).toBe(false);
    expect(newRow(false).id).not.toBe(newRow(false).id);
  });
});

describe("reorder test", () => {
  const edit = (now: string[], old?: string[]): TableAction => ({
    op: "edit",
    columns: now.map((name) => row({ name })),
    ...(old ? { old_columns: old.map((n) => found(n)) } : {}),
  });
  it.each<[string, TableAction, boolean]>([
    ["a move of the same names", edit(["b", "a", "c"], ["a", "b", "c"]), true],
    ["the same order", edit(["a", "b", "c"], ["a", "b", "c"]), false],
    ["a rename and a move", edit(["c", "x", "a"], ["a", "b", "c"]), false],
    ["an added column", edit(["b", "a", "c"], ["a", "b"]), false],
    ["no old columns", edit(["b", "a"]), false],
    ["a create", { op: "create", columns: [row({ name: "b" }), row({ name: "a" })], old_columns: [found("a"), found("b")] }, false],
  ])("%s", (_, action, reorder) => expect(isReorder(action)).toBe(reorder));
});

describe("stale check", () => {
  it.each<[string, FoundColumn[], boolean]>([
    ["the same columns", [found("id", "integer"), found("name")], false],
    ["the same in other case and blanks", [found(" ID ", "INTEGER "), found("name")], false],
    ["a column added", [found("id", "integer"), found("name"), found("extra")], true],
    ["a type changed", [found("id", "bigint"), found("name")], true],
    ["a column renamed", [found("id", "integer"), found("title")], true],
  ])("%s", (_, now, stale) => expect(isStale([found("id", "integer"), found("name")], now)).toBe(stale));
});

describe("foreign keys in definitions", () => {
  it("finds the columns of every FOREIGN KEY list", () => {
    expect(foreignKeyColumns('FOREIGN KEY (a, "B c") REFERENCES t(x, y)')).toEqual(["a", "B c"]);
    expect(foreignKeyColumns("CHECK ((a > 0))")).toEqual([]);
  });

  it.each([
    [
      "FOREIGN KEY (owner_id) REFERENCES users(id) ON DELETE CASCADE",
      { columns: ["owner_id"], ref_schema: "public", ref_table: "users", ref_columns: ["id"], on_delete: "CASCADE" },
    ],
    [
      'ALTER TABLE "app"."t" ADD CONSTRAINT "fk" FOREIGN KEY ("a", "b") REFERENCES "ref"."p" ("x", "y") ON UPDATE set null',
      { columns: ["a", "b"], ref_schema: "ref", ref_table: "p", ref_columns: ["x", "y"], on_update: "SET NULL" },
    ],
  ])("reads %j", (sql, view) => expect(readForeignKey(sql, "public")).toEqual(view));

  it("tells a queued key of this table from others", () => {
    const sql = 'ALTER TABLE "app"."t" ADD FOREIGN KEY ("a") REFERENCES "app"."p" ("id")';
    expect(addsForeignKeyTo(sql, "app", "t")).toBe(true);
    expect(addsForeignKeyTo(sql, "app", "p")).toBe(true);
    expect(addsForeignKeyTo(sql, "app", "q")).toBe(false);
    expect(addsForeignKeyTo('CREATE INDEX ON "app"."t" (a)', "app", "t")).toBe(false);
  });

  it("describes an added key", () => {
    expect(addFkDescription({ columns: ["a", "b"], ref_schema: "s", ref_table: "p" })).toBe("Add FK a, b → s.p");
  });
});

it("words a refusal and moves rows", () => {
  expect(refusalText(["table has triggers", "table has RLS policies"])).toBe(
    "Cannot reorder: table has triggers; table has RLS policies. Use the Query tab with pg_dump for these tables.",
  );
  expect(moveRow(["a", "b", "c"], 0, 2)).toEqual(["b", "c", "a"]);
});
