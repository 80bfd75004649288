import type { CellValue } from "../api/types";
import type { PendingChange } from "../stores/changesStore";

const BADGES: Record<PendingChange["type"], string> = {
  update: "Update",
  insert: "Insert",
  delete: "Delete",
  bulk_insert: "Import",
  empty_table: "Empty table",
  drop_table: "Drop table",
  ddl: "DDL",
  rebuild_table: "REBUILD",
};

/** The card's badge: what the change does, in words (never the record's own tag). */
export function changeBadge(change: PendingChange): string {
  return BADGES[change.type];
}

/** Which row an update or delete touches: its key, column by column. */
export function rowKeyText(key: PendingChange["primaryKey"]): string {
  const parts = Object.entries(key ?? {}).map(([name, value]) => `${name} = ${editValueText(value)}`);
  return parts.length === 0 ? "Row without a key" : `Row ${parts.join(", ")}`;
}

const rowCount = (n: number) => `${n} ${n === 1 ? "row" : "rows"}`;

/**
 * The line under the title, which names the table already: the row a change
 * touches, the rows an import brings, or the stager's own description.
 */
export function changeSubtitle(change: PendingChange): string | null {
  switch (change.type) {
    case "update":
    case "delete":
      return rowKeyText(change.primaryKey);
    case "insert":
      return "New row";
    case "bulk_insert":
      return rowCount(change.rows?.length ?? 0);
    case "empty_table":
      return "Every row";
    case "drop_table":
      return null;
    case "rebuild_table":
      return change.description || "Rebuild";
    case "ddl":
      return change.description || "DDL";
  }
}

/** The line under the title of a card that stands for several entries of one action. */
export function batchSubtitle(members: readonly PendingChange[]): string {
  return members.every((member) => member.type === "delete") ? rowCount(members.length) : `${members.length} changes`;
}

export function editValueText(value: CellValue | undefined): string {
  if (value === null || value === undefined) return "NULL";
  if (typeof value === "object") return JSON.stringify(value);
  return String(value);
}

export interface EditLine {
  column: string;
  oldValue: string;
  newValue: string;
}

/** Column, old and new value of an update; null for any other entry. */
export function editLine(change: PendingChange): EditLine | null {
  if (change.type !== "update" || !change.newData) return null;
  const column = Object.keys(change.newData)[0];
  if (column === undefined) return null;
  return {
    column,
    oldValue: editValueText(change.oldData?.[column]),
    newValue: editValueText(change.newData[column]),
  };
}

/** A card of the queue: one entry, or the entries one action staged that stand together. */
export interface QueueItem {
  change: PendingChange;
  members: PendingChange[];
}

/**
 * The queue's cards: entries staged by one action (a shared batch) that stand next to each
 * other with the same status make one card; every other entry its own.
 */
export function queueItems(queue: readonly PendingChange[]): QueueItem[] {
  const items: QueueItem[] = [];
  for (const change of queue) {
    const last = items.at(-1);
    if (last && change.batch !== undefined && last.change.batch === change.batch && last.change.status === change.status) {
      last.members.push(change);
    } else {
      items.push({ change, members: [change] });
    }
  }
  return items;
}
