import { describe, expect, it } from "vitest";
import type { PendingChange } from "../stores/changesStore";
import { ddlChangesTree, toChange } from "./changeRecord";

const entry = (fields: Partial<PendingChange>): PendingChange => ({
  id: "ch-3",
  type: "update",
  sql: "",
  oldData: null,
  newData: null,
  status: "pending",
  description: "shown only",
  createdAt: 1,
  connectionId: "pg",
  database: "shop",
  ...fields,
});

describe("toChange", () => {
  it.each([
    [
      "an insert of defaults as the text of {}",
      entry({ type: "insert", schema: "public", table: "t", primaryKey: {}, newData: {} }),
      { type: "insert", id: "ch-3", schema: "public", table: "t", data: "{}" },
    ],
    [
      "an insert with only the members set",
      entry({ type: "insert", schema: "main", table: "t", newData: { name: "x", n: null } }),
      { type: "insert", id: "ch-3", schema: "main", table: "t", data: '{"name":"x","n":null}' },
    ],
    [
      "an update with its three objects as text",
      entry({ schema: "public", table: "t", primaryKey: { id: 7 }, oldData: { a: 1 }, newData: { a: 2 } }),
      {
        type: "update",
        id: "ch-3",
        schema: "public",
        table: "t",
        primary_key: '{"id":7}',
        old_data: '{"a":1}',
        new_data: '{"a":2}',
      },
    ],
    [
      "a delete of a row without key: the empty locator, and the row as seen",
      entry({ type: "delete", schema: "db", table: "t", primaryKey: {}, oldData: { a: 1 } }),
      { type: "delete", id: "ch-3", schema: "db", table: "t", primary_key: "{}", old_data: '{"a":1}' },
    ],
    [
      "a bulk insert",
      entry({ type: "bulk_insert", schema: "s", table: "t", columns: ["a"], rows: [[1], [null]] }),
      { type: "bulk_insert", id: "ch-3", schema: "s", table: "t", columns: ["a"], rows: [[1], [null]] },
    ],
    [
      "a bulk insert of nothing",
      entry({ type: "bulk_insert", schema: "s", table: "t" }),
      { type: "bulk_insert", id: "ch-3", schema: "s", table: "t", columns: [], rows: [] },
    ],
    ["a drop", entry({ type: "drop_table", schema: "s", table: "t" }), { type: "drop_table", id: "ch-3", schema: "s", table: "t" }],
    ["an empty without schema", entry({ type: "empty_table", table: "t" }), { type: "empty_table", id: "ch-3", schema: "", table: "t" }],
    [
      "a ddl that carries a table",
      entry({ type: "ddl", schema: "s", table: "t", sql: "ALTER TABLE t" }),
      { type: "ddl", id: "ch-3", sql: "ALTER TABLE t" },
    ],
    ["a rebuild", entry({ type: "rebuild_table", schema: "s", table: "t", sql: "x" }), { type: "rebuild_table", id: "ch-3", sql: "x" }],
  ])("writes %s", (_, change, expected) => {
    expect(toChange(change)).toStrictEqual(expected);
  });
});

describe("ddlChangesTree", () => {
  it.each([
    ["/* made by the form */\n-- note\ncreate table t (a int)", true],
    ["  DROP VIEW v", true],
    ["alter\ttable t add b int", true],
    ["TRUNCATE t", true],
    ["COMMENT ON TABLE t IS 'x'", false],
    ["GRANT SELECT ON t TO u", false],
    ["", false],
  ])("%j: %s", (sql, expected) => {
    expect(ddlChangesTree(sql)).toBe(expected);
  });
});
