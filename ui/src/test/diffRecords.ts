import type { DiffItem, DiffReport } from "../api/types";

export const diffItem = (fields: Partial<DiffItem> = {}): DiffItem => ({
  object_type: "table",
  name: "t",
  kind: "added",
  detail: [],
  sync_sql: ["CREATE TABLE t ();"],
  destructive: false,
  ...fields,
});

export const DIFF_SCOPE = "Compared: tables. Not compared: functions, procedures, triggers and events.";

export const diffReport = (items: DiffItem[], truncated = false, scope = DIFF_SCOPE): DiffReport => ({
  items,
  source_label: "public (postgresql)",
  target_label: "public (postgresql)",
  truncated,
  scope,
});

/** n added tables t0, t1, …, each with its CREATE statement. */
export const addedTables = (n: number) =>
  Array.from({ length: n }, (_, i) => diffItem({ name: `t${i}`, sync_sql: [`CREATE TABLE t${i} ();`] }));
