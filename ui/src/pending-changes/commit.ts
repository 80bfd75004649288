import * as api from "../api";
import { errorText } from "../shell/errorText";
import { catalogStore } from "../stores/catalogStore";
import { changesStore, isPendingOn, sameTarget, type ChangeTarget, type PendingChange } from "../stores/changesStore";
import { toastStore } from "../stores/toastStore";
import { ALWAYS, whenCurrent, workspaceStore } from "../stores/workspaceStore";
import { ddlChangesTree, toChange } from "./changeRecord";

/** What a commit does to the rest of the workspace. */
export interface CommitEffects {
  /** After a committed table drop: no tab may show the table any more. */
  closeTabsForTable: (schema: string, table: string) => void;
  /** Requests the active tab's page again when it is a table tab. */
  reloadActiveTable: () => void;
  /** Requests the explorer's lists again; its failures are its own. */
  refreshTree: () => Promise<void> | void;
}

const notify = (message: string, type: "success" | "error" | "info") =>
  toastStore.getState().notify(message, type);

/** "{connection name} ({database})", the name falling back to the identifier. */
export function targetLabel(target: ChangeTarget): string {
  const connection = catalogStore.getState().connections.find((c) => c.id === target.connectionId);
  return `${connection?.name ?? target.connectionId} (${target.database})`;
}

/** The engine of the change's connection, by which its preview quotes; PostgreSQL when unknown. */
export function targetEngine(target: ChangeTarget): string {
  return catalogStore.getState().connections.find((c) => c.id === target.connectionId)?.db_type ?? "postgresql";
}

/**
 * Whether a committed entry dropped its table: a table drop, or a staged statement dropping the
 * table it was staged for (the drop with its dependents).
 */
const dropsItsTable = (entry: PendingChange) =>
  entry.type === "drop_table" || (entry.type === "ddl" && !!entry.table && /^\s*DROP\s+TABLE\b/i.test(entry.sql));

const asksTreeRefresh = (entry: PendingChange) =>
  entry.type === "drop_table" || entry.type === "rebuild_table" || (entry.type === "ddl" && ddlChangesTree(entry.sql));

function reportKept(kept: readonly PendingChange[]) {
  const groups = new Map<string, { target: ChangeTarget; count: number }>();
  for (const entry of kept) {
    const key = JSON.stringify([entry.connectionId, entry.database]);
    const group = groups.get(key) ?? { target: entry, count: 0 };
    group.count += 1;
    groups.set(key, group);
  }
  for (const { target, count } of groups.values()) {
    notify(`${count} change(s) kept: ${targetLabel(target)} is not open`, "info");
  }
}

/**
 * Sends the pending entries of the open connection and database, in staging
 * order, one execute_change after the other's reply, and stops at the first
 * failure. Entries of other connections or databases stay pending for when
 * theirs is open again. A request while a commit runs is ignored. The commit
 * holds its target: the database picker waits meanwhile, and should the
 * workspace still move on, the entries not yet sent stay queued.
 */
export async function commitAll(effects: CommitEffects): Promise<void> {
  const store = changesStore.getState();
  if (store.committing) return;
  const open = workspaceStore.getState().target;
  if (!open) {
    notify("No active connection", "error");
    return;
  }
  // Taken once: what is staged meanwhile waits for the next commit.
  const pending = store.changesQueue.filter((c) => c.status === "pending");
  const mine = pending.filter((c) => isPendingOn(c, open));
  const kept = pending.filter((c) => !sameTarget(c, open));
  if (mine.length === 0) {
    if (kept.length > 0) reportKept(kept);
    return;
  }
  store.setCommitting(true);
  let committed = 0;
  let refresh = false;
  let unsent = 0;
  try {
    for (const [position, entry] of mine.entries()) {
      // The same connection identifier may name another database by now.
      if (!whenCurrent(ALWAYS, open.generation)) {
        unsent = mine.length - position;
        break;
      }
      try {
        await api.executeChange(open.connectionId, toChange(entry));
      } catch (reason) {
        const message = errorText(reason);
        changesStore.getState().markChangeFailed(entry.id, message);
        notify(`Change failed: ${message}`, "error");
        break;
      }
      changesStore.getState().markChangeCommitted(entry.id);
      committed += 1;
      if (dropsItsTable(entry)) effects.closeTabsForTable(entry.schema ?? "", entry.table ?? "");
      refresh ||= asksTreeRefresh(entry);
    }
  } finally {
    changesStore.getState().setCommitting(false);
  }
  const stillOpen = whenCurrent(ALWAYS, open.generation);
  if (unsent > 0) notify(`The workspace changed during the commit; ${unsent} changes were not sent`, "error");
  if (committed > 0) {
    notify(`${committed} change(s) committed`, "success");
    if (stillOpen) effects.reloadActiveTable();
  }
  if (kept.length > 0) reportKept(kept);
  if (refresh && stillOpen) {
    try {
      await effects.refreshTree();
    } catch {
      // The explorer keeps its lists; the commit itself went through.
    }
  }
}
