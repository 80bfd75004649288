import type { PendingChange } from "./changesStore";

/**
 * What a change acts on, as its card in the queue is titled: the table of its place, else the
 * object named at staging, else a hyphen.
 */
export function changeTitle(change: PendingChange): string {
  if (change.schema && change.table) return `${change.schema}.${change.table}`;
  return change.table || change.object || "-";
}
