import { describe, expect, it } from "vitest";
import type { TableInfo } from "../api/types";
import { nestPartitions, tableBadge } from "./tableTree";

const table = (name: string, fields: Partial<TableInfo> = {}): TableInfo => ({ name, schema: "kinds", table_type: "BASE TABLE", ...fields });
const partOf = (name: string, bound = "DEFAULT", schema = "kinds") => ({ partition_of: { schema, name, bound } });

describe("nestPartitions", () => {
  it("puts each partition under its table, as deep as partitions go, and keeps the rest in order", () => {
    const tables = [
      table("m_2020", partOf("measurements", "FOR VALUES FROM ('2020-01-01') TO ('2021-01-01')")),
      table("m_2021", { partitioned: true, ...partOf("measurements") }),
      table("m_2021_small", partOf("m_2021", "FOR VALUES IN (1, 2)")),
      table("measurements", { partitioned: true }),
      table("plain"),
      table("totals", { table_type: "MATERIALIZED VIEW" }),
    ];
    expect(nestPartitions(tables).map((line) => [line.table.name, line.depth])).toEqual([
      ["measurements", 0],
      ["m_2020", 1],
      ["m_2021", 1],
      ["m_2021_small", 2],
      ["plain", 0],
      ["totals", 0],
    ]);
  });

  it("keeps a partition whose table is not listed (another schema, or filtered out) at its own place", () => {
    const tables = [table("a"), table("m_rest", { schema: "kinds_other", ...partOf("measurements") }), table("z")];
    expect(nestPartitions(tables).map((line) => [line.table.name, line.depth])).toEqual([
      ["a", 0],
      ["m_rest", 0],
      ["z", 0],
    ]);
    // A table of the same name in another schema is not its table.
    const elsewhere = [table("measurements", { schema: "other" }), table("m_1", partOf("measurements"))];
    expect(nestPartitions(elsewhere).map((line) => line.depth)).toEqual([0, 0]);
  });
});

it.each([
  [table("t"), null],
  [table("v", { table_type: "VIEW" }), { label: "View", title: "View" }],
  [table("mv", { table_type: "MATERIALIZED VIEW" }), { label: "Mat. View", title: "Materialized view" }],
  [table("p", { partitioned: true }), { label: "Partitioned", title: "Partitioned table" }],
  [table("d", partOf("p")), { label: "Partition", title: "Partition of kinds.p DEFAULT" }],
  [
    table("sub", { partitioned: true, ...partOf("p", "FOR VALUES IN (1)") }),
    { label: "Partitioned", title: "Partitioned table, partition of kinds.p FOR VALUES IN (1)" },
  ],
])("%j is marked %j", (info, badge) => {
  expect(tableBadge(info)).toEqual(badge);
});
