import { beforeEach, describe, expect, it } from "vitest";
import type { CellValue } from "../api/types";
import { changesStore } from "../stores/changesStore";
import { PG_SHOP, column, pk, resetQueue } from "../test/queueRecords";
import { rowLocator } from "./locator";
import { cellKey, gridOverlay, type OverlayTab } from "./overlay";

const store = () => changesStore.getState();
const TAB: OverlayTab = { schema: "public", table: "users", target: PG_SHOP, dbType: "postgresql" };
const COLUMNS = [pk("id"), column("name"), column("city")];
const ROWS: CellValue[][] = [
  [1, "ann", "oslo"],
  [2, "bob", "rome"],
];
const overlay = (tab = TAB, columns = COLUMNS, rows = ROWS) => gridOverlay(store().changesQueue, tab, columns, rows);

beforeEach(() => resetQueue());

describe("rowLocator", () => {
  it.each([
    ["every key column, in column order", [pk("b"), column("x"), pk("a")], [2, "x", 1], "postgresql", { b: 2, a: 1 }],
    ["the ctid cell on PostgreSQL without a key", [column("x")], ["x", "(0,3)"], "postgresql", { ctid: "(0,3)" }],
    [
      "the ctid and the table of a partitioned or inherited table's row",
      [column("x")],
      ["x", "(0,3)", "16401"],
      "postgresql",
      { ctid: "(0,3)", tableoid: "16401" },
    ],
    ["the rowid cell on SQLite without a key", [column("x")], ["x", 42], "sqlite", { rowid: 42 }],
    ["nothing on MySQL without a key", [column("x")], ["x"], "mysql", {}],
    ["nothing on MariaDB without a key", [column("x")], ["x"], "mariadb", {}],
  ])("is %s", (_, columns, row, dbType, expected) => {
    expect(rowLocator(columns, row as CellValue[], dbType)).toEqual(expected);
  });
});

describe("gridOverlay", () => {
  it("draws two pending new rows first and a staged edit of loaded row 0 at position 2", () => {
    store().addChange({ type: "insert", schema: "public", table: "users", primaryKey: {}, newData: { name: "x" } });
    store().addChange({ type: "insert", schema: "public", table: "users", primaryKey: {}, newData: {} });
    store().stageCellEdit("public", "users", { id: 1 }, { name: "ann" }, { name: "anna" });
    const drawn = overlay();
    expect(drawn.newRows.map((r) => r.cells)).toEqual([
      [undefined, "x", undefined],
      [undefined, undefined, undefined],
    ]);
    expect([...drawn.stagedValues]).toEqual([[cellKey(2, "name"), "anna"]]);
    expect([...drawn.pendingCells]).toEqual([cellKey(2, "name")]);
  });

  it("keeps committed values drawn but unmarked, and lets the later entry win", () => {
    store().stageCellEdit("public", "users", { id: 2 }, { city: "rome" }, { city: "milan" });
    store().markChangeCommitted("ch-1");
    store().stageCellEdit("public", "users", { id: 2 }, { city: "milan" }, { city: "turin" });
    store().stageCellEdit("public", "users", { id: 1 }, { name: "ann" }, { name: "eve" });
    store().markChangeCommitted("ch-3");
    const drawn = overlay();
    expect(drawn.stagedValues.get(cellKey(1, "city"))).toBe("turin");
    expect(drawn.stagedValues.get(cellKey(0, "name"))).toBe("eve");
    expect([...drawn.pendingCells]).toEqual([cellKey(1, "city")]);
  });

  it("matches locators by text, so a key staged as \"1\" finds the row holding 1", () => {
    store().stageCellEdit("public", "users", { id: "1" }, { name: "ann" }, { name: null });
    expect(overlay().stagedValues.get(cellKey(0, "name"))).toBeNull();
  });

  it("finds rows by a composite key only when every member matches", () => {
    const columns = [pk("a"), pk("b"), column("v")];
    const rows = [
      [1, 2, "x"],
      [1, 3, "y"],
    ];
    store().stageCellEdit("public", "users", { a: 1, b: 3 }, { v: "y" }, { v: "z" });
    expect([...overlay(TAB, columns, rows).stagedValues.keys()]).toEqual([cellKey(1, "v")]);
  });

  it.each([
    ["another database of the same connection", { ...TAB, target: { connectionId: "pg", database: "other" } }],
    ["another connection", { ...TAB, target: { connectionId: "demo", database: "shop" } }],
    ["another table", { ...TAB, table: "orders" }],
    ["another schema", { ...TAB, schema: "sales" }],
  ])("draws nothing on a tab of %s", (_, tab) => {
    store().addChange({ type: "insert", schema: "public", table: "users", primaryKey: {}, newData: {} });
    store().stageCellEdit("public", "users", { id: 1 }, { name: "ann" }, { name: "x" });
    const drawn = overlay(tab);
    expect(drawn.newRows).toEqual([]);
    expect(drawn.stagedValues.size).toBe(0);
  });

  it("leaves out committed inserts and deletes: the page reloaded after the commit shows what they did", () => {
    store().addChange({ type: "insert", schema: "public", table: "users", primaryKey: {}, newData: {} });
    store().addChange({ type: "delete", schema: "public", table: "users", primaryKey: { id: 1 } });
    store().markChangeCommitted("ch-1");
    store().markChangeCommitted("ch-2");
    const drawn = overlay();
    expect(drawn.newRows).toEqual([]);
    expect(drawn.deletedRows.size).toBe(0);
    expect(drawn.refusedRows.size).toBe(0);
  });

  it("locates rows of a PostgreSQL table without a key by its ctid cell", () => {
    const rows = [
      ["ann", "(0,1)"],
      ["bob", "(0,2)"],
    ];
    store().stageCellEdit("public", "users", { ctid: "(0,2)" }, { name: "bob" }, { name: "rob" });
    expect([...overlay(TAB, [column("name")], rows).stagedValues]).toEqual([[cellKey(1, "name"), "rob"]]);
  });

  it("locates no MySQL row without a key, so its staged edit shows nowhere", () => {
    const tab = { ...TAB, dbType: "mysql" };
    store().stageCellEdit("public", "users", {}, { name: "ann" }, { name: "x" });
    expect(overlay(tab, [column("name")], [["ann"]]).stagedValues.size).toBe(0);
  });

  it("keeps what the server refused drawn, marked with its reason, until it is mended", () => {
    const insert = store().addChange({ type: "insert", schema: "public", table: "users", primaryKey: {}, newData: { city: "x" } });
    const edit = store().stageCellEdit("public", "users", { id: 1 }, { name: "ann" }, { name: "" });
    const remove = store().addChange({ type: "delete", schema: "public", table: "users", primaryKey: { id: 2 } });
    store().markChangeFailed(insert, 'null value in column "name"');
    store().markChangeFailed(edit, 'violates check constraint "name_not_empty"');
    store().markChangeFailed(remove, "violates foreign key constraint");
    const refused = overlay();
    expect(refused.newRows.map((row) => row.error)).toEqual(['null value in column "name"']);
    expect(refused.stagedValues.get(cellKey(1, "name"))).toBe("");
    expect([...refused.refusedCells]).toEqual([[cellKey(1, "name"), 'violates check constraint "name_not_empty"']]);
    expect([...refused.pendingCells]).toEqual([]);
    expect([...refused.deletedRows]).toEqual([2]);
    expect([...refused.refusedRows]).toEqual([
      [0, 'null value in column "name"'],
      [2, "violates foreign key constraint"],
    ]);

    // A second edit of the refused cell mends the same entry, which waits again.
    expect(store().stageCellEdit("public", "users", { id: 1 }, { name: "ann" }, { name: "anna" })).toBe(edit);
    const mended = overlay();
    expect(mended.stagedValues.get(cellKey(1, "name"))).toBe("anna");
    expect([...mended.refusedCells]).toEqual([]);
    expect([...mended.pendingCells]).toEqual([cellKey(1, "name")]);
    expect(store().changesQueue.find((c) => c.id === edit)).not.toHaveProperty("error");
  });
});
