import type { TableInfo } from "../api/types";

/** One line of the explorer's list: a table and how deep it sits under the tables it is a partition of. */
export interface TableLine {
  table: TableInfo;
  depth: number;
}

const keyOf = (schema: string, name: string) => `${schema}\u0000${name}`;

/**
 * The tables in the list's order, each partition right under the table it is a
 * partition of (nested as deep as partitions go), as psql lists a table's
 * partitions under it. A partition whose table is not in the list (another
 * schema, or filtered out) keeps its own place.
 */
export function nestPartitions(tables: readonly TableInfo[]): TableLine[] {
  const listed = new Set(tables.map((t) => keyOf(t.schema, t.name)));
  const parentOf = (t: TableInfo) => {
    const parent = t.partition_of;
    const key = parent && keyOf(parent.schema, parent.name);
    return key && listed.has(key) ? key : null;
  };
  const children = new Map<string, TableInfo[]>();
  for (const table of tables) {
    const parent = parentOf(table);
    if (parent) children.set(parent, [...(children.get(parent) ?? []), table]);
  }
  const lines: TableLine[] = [];
  const placed = new Set<string>();
  const place = (table: TableInfo, depth: number) => {
    const key = keyOf(table.schema, table.name);
    if (placed.has(key)) return;
    placed.add(key);
    lines.push({ table, depth });
    for (const child of children.get(key) ?? []) place(child, depth + 1);
  };
  for (const table of tables) if (!parentOf(table)) place(table, 0);
  // A catalog never makes a cycle; were one to come, its tables are still listed.
  for (const table of tables) place(table, 0);
  return lines;
}

/** The kind a row names beside the table's name, and what its title says; none for a plain table. */
export function tableBadge(table: TableInfo): { label: string; title: string } | null {
  if (table.table_type === "VIEW") return { label: "View", title: "View" };
  if (table.table_type === "MATERIALIZED VIEW") return { label: "Mat. View", title: "Materialized view" };
  const parent = table.partition_of;
  const of = parent ? `partition of ${parent.schema}.${parent.name} ${parent.bound}` : null;
  if (table.partitioned) return { label: "Partitioned", title: of ? `Partitioned table, ${of}` : "Partitioned table" };
  if (of) return { label: "Partition", title: `P${of.slice(1)}` };
  return null;
}

/** Whether the table is drawn with the view icon. */
export const looksLikeView = (table: TableInfo) => table.table_type === "VIEW" || table.table_type === "MATERIALIZED VIEW";
