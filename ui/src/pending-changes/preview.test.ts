import { describe, expect, it } from "vitest";
import type { PendingChange } from "../stores/changesStore";
import { changeTitle } from "../stores/changeTitle";
import { changeBadge, changeSubtitle, editLine } from "./labels";
import { sqlPreview } from "./preview";

const entry = (fields: Partial<PendingChange>): PendingChange => ({
  id: "ch-1",
  type: "update",
  sql: "",
  schema: "public",
  table: "users",
  oldData: null,
  newData: null,
  status: "pending",
  description: null,
  createdAt: 0,
  connectionId: "pg",
  database: "shop",
  ...fields,
});

describe("sqlPreview", () => {
  it.each([
    ["an insert of defaults", entry({ type: "insert", primaryKey: {}, newData: {} }), `INSERT INTO "public"."users" DEFAULT VALUES`],
    [
      "an insert of the members set",
      entry({ type: "insert", newData: { a: 1, b: "x" } }),
      `INSERT INTO "public"."users" ("a", "b") VALUES (1, 'x')`,
    ],
    [
      "an update by a composite key",
      entry({ primaryKey: { a: 1, b: 2 }, newData: { name: "O'Hara" } }),
      `UPDATE "public"."users" SET "name" = 'O''Hara' WHERE "a" = 1 AND "b" = 2`,
    ],
    [
      "a delete by ctid",
      entry({ type: "delete", primaryKey: { ctid: "(0,1)" } }),
      `DELETE FROM "public"."users" WHERE "ctid" = '(0,1)'`,
    ],
    [
      "a bulk insert of two rows",
      entry({ type: "bulk_insert", columns: ["a", "b"], rows: [[1, "x"], [2, "y"]] }),
      `INSERT INTO "public"."users" ("a", "b") VALUES (1, 'x'), (2, 'y')`,
    ],
    ["emptying a table", entry({ type: "empty_table" }), `DELETE FROM "public"."users"`],
    ["dropping a table without schema", entry({ type: "drop_table", schema: "" , table: 'we"ird' }), `DROP TABLE "we""ird"`],
    ["a ddl entry", entry({ type: "ddl", sql: "CREATE TABLE t (a int)", table: undefined }), "CREATE TABLE t (a int)"],
    ["a rebuild", entry({ type: "rebuild_table", sql: "BEGIN; …" }), "BEGIN; …"],
    ["a target without table", entry({ type: "empty_table", table: "" }), "DELETE FROM -"],
    [
      "values of every kind",
      entry({ type: "insert", newData: { n: null, t: true, f: false, x: 1.5, o: { k: "it's" }, l: [1] } }),
      `INSERT INTO "public"."users" ("n", "t", "f", "x", "o", "l") VALUES (NULL, TRUE, FALSE, 1.5, '{"k":"it''s"}', '[1]')`,
    ],
  ])("shows %s", (_, change, expected) => {
    expect(sqlPreview(change)).toBe(expected);
  });
});

describe("sqlPreview for MySQL and MariaDB", () => {
  it.each(["mysql", "mariadb"])("quotes in backticks and writes what %s runs", (db) => {
    const shop = { schema: "shop", table: "t`1" };
    expect(sqlPreview(entry({ ...shop, type: "insert", newData: {} }), db)).toBe("INSERT INTO `shop`.`t``1` () VALUES ()");
    expect(sqlPreview(entry({ ...shop, type: "insert", newData: { a: 1 } }), db)).toBe("INSERT INTO `shop`.`t``1` (`a`) VALUES (1)");
    expect(sqlPreview(entry({ ...shop, primaryKey: { id: 7 }, newData: { n: "x" } }), db)).toBe(
      "UPDATE `shop`.`t``1` SET `n` = 'x' WHERE `id` = 7 LIMIT 1",
    );
    expect(sqlPreview(entry({ ...shop, type: "delete", primaryKey: { id: 7 } }), db)).toBe(
      "DELETE FROM `shop`.`t``1` WHERE `id` = 7 LIMIT 1",
    );
    expect(sqlPreview(entry({ ...shop, type: "drop_table" }), db)).toBe("DROP TABLE `shop`.`t``1`");
  });
});

describe("labels", () => {
  it.each([
    ["update", entry({ primaryKey: { id: 7 } }), "Update", "public.users", "Row id = 7"],
    ["update by a composite key", entry({ primaryKey: { a: 1, b: "x" } }), "Update", "public.users", "Row a = 1, b = x"],
    ["insert without schema", entry({ type: "insert", schema: "" }), "Insert", "users", "New row"],
    ["delete by ctid", entry({ type: "delete", primaryKey: { ctid: "(0,1)" } }), "Delete", "public.users", "Row ctid = (0,1)"],
    ["delete without table", entry({ type: "delete", schema: undefined, table: undefined }), "Delete", "-", "Row without a key"],
    ["bulk insert of one row", entry({ type: "bulk_insert", rows: [[1]], description: "Import 1 rows into public.users" }), "Import", "public.users", "1 row"],
    ["bulk insert of two", entry({ type: "bulk_insert", rows: [[1], [2]] }), "Import", "public.users", "2 rows"],
    ["empty table", entry({ type: "empty_table" }), "Empty table", "public.users", "Every row"],
    ["drop table without schema", entry({ type: "drop_table", schema: "" }), "Drop table", "users", null],
    ["rebuild without description", entry({ type: "rebuild_table" }), "REBUILD", "public.users", "Rebuild"],
    ["ddl with description", entry({ type: "ddl", schema: undefined, table: undefined, description: "Create index" }), "DDL", "-", "Create index"],
    ["ddl without description", entry({ type: "ddl", schema: undefined, table: undefined }), "DDL", "-", "DDL"],
  ])("of %s", (_, change, badge, title, subtitle) => {
    expect([changeBadge(change), changeTitle(change), changeSubtitle(change)]).toEqual([badge, title, subtitle]);
    // The table is named once, and no record tag reaches the card.
    expect(`${changeBadge(change)} ${subtitle ?? ""}`).not.toMatch(/_|users/);
  });

  it.each([
    [{ name: "a" }, { name: "b" }, { column: "name", oldValue: "a", newValue: "b" }],
    [{ name: null }, { name: 5 }, { column: "name", oldValue: "NULL", newValue: "5" }],
    [null, { doc: { a: [1] } }, { column: "doc", oldValue: "NULL", newValue: '{"a":[1]}' }],
    [{ flag: true }, { flag: false }, { column: "flag", oldValue: "true", newValue: "false" }],
  ])("edit line from %j to %j", (oldData, newData, expected) => {
    expect(editLine(entry({ oldData, newData }))).toEqual(expected);
  });

  it("has no edit line for entries other than updates", () => {
    expect(editLine(entry({ type: "insert", newData: { a: 1 } }))).toBeNull();
  });
});
