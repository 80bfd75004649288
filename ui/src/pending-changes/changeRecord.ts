import type { Change } from "../api/types";
import type { PendingChange } from "../stores/changesStore";

/**
 * The record execute_change reads for a queue entry: exactly the members of
 * its variant, the row objects as JSON text, "" where the entry has no
 * schema or table.
 */
export function toChange(entry: PendingChange): Change {
  const head = { type: entry.type, id: entry.id };
  const place = { schema: entry.schema ?? "", table: entry.table ?? "" };
  const json = (value: object | null | undefined) => JSON.stringify(value ?? {});
  switch (entry.type) {
    case "insert":
      return { ...head, ...place, data: json(entry.newData) };
    case "update":
      return {
        ...head,
        ...place,
        primary_key: json(entry.primaryKey),
        old_data: json(entry.oldData),
        new_data: json(entry.newData),
      };
    case "delete":
      // The row as the user saw it, which a row located by position must still hold.
      return { ...head, ...place, primary_key: json(entry.primaryKey), old_data: json(entry.oldData) };
    case "bulk_insert":
      return { ...head, ...place, columns: entry.columns ?? [], rows: entry.rows ?? [] };
    case "drop_table":
    case "empty_table":
      return { ...head, ...place };
    case "ddl":
    case "rebuild_table":
      return { ...head, sql: entry.sql ?? "" };
  }
}

/** Whether a committed "ddl" entry changes what the explorer lists. */
export function ddlChangesTree(sql: string): boolean {
  const bare = sql.replace(/\/\*[\s\S]*?\*\//g, " ").replace(/--[^\n]*/g, " ");
  const first = bare.trim().split(/\s+/)[0]?.toUpperCase() ?? "";
  return ["CREATE", "DROP", "ALTER", "TRUNCATE"].includes(first);
}
