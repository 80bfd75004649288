import { describe, expect, it } from "vitest";
import { diffItem } from "../../test/diffRecords";
import {
  allStatements,
  candidateSources,
  defaultSourceSchema,
  engineFamily,
  groupItems,
  safeCount,
  stageLabel,
} from "./diffModel";

describe("engine families", () => {
  it.each([
    ["mysql", "mysql"],
    ["mariadb", "mysql"],
    ["postgresql", "postgresql"],
    ["sqlite", "sqlite"],
  ])("%s is of the %s family", (dbType, family) => {
    expect(engineFamily(dbType)).toBe(family);
  });

  const saved = [
    { id: "pg", db_type: "postgresql" },
    { id: "my", db_type: "mysql" },
    { id: "maria", db_type: "mariadb" },
    { id: "lite", db_type: "sqlite" },
    { id: "lite2", db_type: "sqlite" },
    { id: "pg2", db_type: "postgresql" },
  ];
  it.each([
    ["maria", ["my"]],
    ["my", ["maria"]],
    ["lite", ["lite2"]],
    ["pg", ["pg2"]],
    // Not in the catalog: taken for PostgreSQL.
    ["gone", ["pg", "pg2"]],
  ])("the candidates of %s", (open, ids) => {
    expect(candidateSources(saved, open).map((c) => c.id)).toEqual(ids);
  });

  it.each([
    ["mysql", ""],
    ["sqlite", "main"],
    ["postgresql", "public"],
  ])("the default source schema of %s is %j", (family, schema) => {
    expect(defaultSourceSchema(family)).toBe(schema);
  });
});

describe("staging and copying", () => {
  const items = [
    diffItem({ sync_sql: ["A;", "B;"] }),
    diffItem({ destructive: true, sync_sql: ["DROP TABLE x;"] }),
    // A SQLite note: no statement, not safe.
    diffItem({ object_type: "constraint", sync_sql: [], detail: [{ label: "note", old: "", new: "rebuild" }] }),
    diffItem({ sync_sql: ["C;"] }),
  ];

  it("counts the items that are not destructive and have statements", () => {
    expect(safeCount(items)).toBe(2);
    expect(safeCount([items[1]!, items[2]!])).toBe(0);
  });

  it.each([
    [1, "Stage 1 safe item"],
    [2, "Stage 2 safe items"],
    [201, "Stage 201 safe items"],
  ])("labels %i as %j", (count, label) => {
    expect(stageLabel(count)).toBe(label);
  });

  it("copies every statement, destructive ones included, one a line", () => {
    expect(allStatements(items)).toBe("A;\nB;\nDROP TABLE x;\nC;");
  });
});

describe("grouping", () => {
  it("orders the groups by type and keeps report order inside each, two alike names included", () => {
    const items = [
      diffItem({ object_type: "view", name: "v" }),
      diffItem({ object_type: "column", name: "t.a", kind: "changed" }),
      diffItem({ object_type: "index", name: "t.i" }),
      diffItem({ object_type: "enum", name: "mood" }),
      diffItem({ object_type: "column", name: "t.a", kind: "changed" }),
      diffItem({ object_type: "sequence", name: "s" }),
      diffItem({ object_type: "constraint", name: "t.c" }),
      diffItem({ object_type: "table", name: "t" }),
    ];
    const groups = groupItems(items);
    expect(groups.map((g) => g.heading)).toEqual(["enums", "sequences", "tables", "columns", "constraints", "indexes", "views"]);
    expect(groups[3]!.items.map((entry) => entry.index)).toEqual([1, 4]);
  });
});
