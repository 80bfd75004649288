import * as api from "../api";
import type { MaintenanceAction } from "../api/types";
import { errorText } from "../shell/errorText";
import { toastStore } from "../stores/toastStore";

export const LOCK_NOTES: Record<MaintenanceAction, string> = {
  vacuum: "VACUUM blocks concurrent DDL only on this table.",
  analyze: "ANALYZE blocks concurrent DDL only on this table.",
  reindex: "REINDEX takes an ACCESS EXCLUSIVE lock — blocks reads and writes on this table until complete.",
};

/** "Vacuum", "Analyze", "Reindex". */
export const actionWord = (action: MaintenanceAction) => action[0]!.toUpperCase() + action.slice(1);

export type MaintenanceOutcome = { ok: true; text: string } | { ok: false; text: string };

/**
 * Runs the statement and reports its outcome as a notification, whether or not the dialog that
 * asked for it is still open.
 */
export async function runMaintenanceReported(
  connectionId: string,
  schema: string,
  table: string,
  action: MaintenanceAction,
): Promise<MaintenanceOutcome> {
  const { notify } = toastStore.getState();
  try {
    const result = await api.runMaintenance(connectionId, schema, table, action);
    const text = `${result.message} · ${result.duration_ms}ms`;
    notify(text, "success");
    return { ok: true, text };
  } catch (reason) {
    const message = errorText(reason);
    notify(message, "error");
    return { ok: false, text: `${message} · 0ms` };
  }
}
