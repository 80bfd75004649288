import * as api from "../api";
import type { ImportResult } from "../api/types";
import { openDialog, saveDialog } from "../shell/dialog";
import { errorText } from "../shell/errorText";
import { readTextFile, writeTextFile } from "../shell/fs";
import { catalogStore } from "../stores/catalogStore";
import { toastStore } from "../stores/toastStore";

const JSON_FILTER = [{ name: "JSON", extensions: ["json"] }];
export const EXPORT_FILE_NAME = "connections.json";

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

/** "Imported 2 connections, skipped 1 (record 2: missing or empty name)". */
export function importSummary(result: ImportResult): string {
  const imported = `Imported ${plural(result.imported, "connection")}`;
  if (result.skipped === 0) return imported;
  const reasons = result.skippedRecords
    .map((record) => `record ${record.index + 1}: ${record.reason}`)
    .join("; ");
  return `${imported}, skipped ${result.skipped}${reasons ? ` (${reasons})` : ""}`;
}

/** Picks a file, imports it and reloads the catalog; every outcome ends in a toast. */
export async function importConnectionsFromFile(): Promise<void> {
  const notify = toastStore.getState().notify;
  let result: ImportResult;
  try {
    const path = await openDialog({ filters: JSON_FILTER });
    if (path === null) return;
    result = await api.importConnections(await readTextFile(path));
  } catch (reason) {
    notify(`Import failed: ${errorText(reason)}`, "error");
    return;
  }
  await catalogStore.getState().loadAll();
  notify(importSummary(result), result.skipped === 0 ? "success" : "info");
}

function exportedCount(document: string): number | null {
  try {
    const parsed = JSON.parse(document) as { connections?: unknown };
    return Array.isArray(parsed.connections) ? parsed.connections.length : null;
  } catch {
    return null;
  }
}

/** Asks where to, writes the export document there; every outcome ends in a toast. */
export async function exportConnectionsToFile(): Promise<void> {
  const notify = toastStore.getState().notify;
  try {
    const path = await saveDialog({ defaultPath: EXPORT_FILE_NAME, filters: JSON_FILTER });
    if (path === null) return;
    const document = await api.exportConnections();
    await writeTextFile(path, document);
    const count = exportedCount(document);
    const what = count === null ? "connections" : plural(count, "connection");
    notify(`Exported ${what} to ${path}`, "success");
  } catch (reason) {
    notify(`Export failed: ${errorText(reason)}`, "error");
  }
}
