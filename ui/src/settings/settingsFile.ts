// Moving all preferences to and from a file the user picks in the native dialogs.
import * as api from "../api";
import { errorText } from "../shell/errorText";
import { openDialog, saveDialog } from "../shell/dialog";
import { readTextFile, writeTextFile } from "../shell/fs";
import { toastStore } from "../stores/toastStore";
import { settingsStore } from "../stores/settingsStore";
import { precheckSettingsFile } from "./settingsPrecheck";

export const SETTINGS_FILE_NAME = "marovent-settings.json";
const JSON_FILTER = [{ name: "JSON", extensions: ["json"] }];

const notify = (message: string, type: "success" | "error") =>
  toastStore.getState().notify(message, type);

export async function exportSettingsToFile(): Promise<void> {
  try {
    const text = await api.exportSettings();
    const path = await saveDialog({ defaultPath: SETTINGS_FILE_NAME, filters: JSON_FILTER });
    if (path === null) return;
    await writeTextFile(path, text);
    notify("Settings exported", "success");
  } catch (reason) {
    notify(errorText(reason), "error");
  }
}

export async function importSettingsFromFile(): Promise<void> {
  try {
    const path = await openDialog({ filters: JSON_FILTER, multiple: false });
    if (path === null) return;
    const text = await readTextFile(path);
    let parsed: unknown;
    try {
      parsed = JSON.parse(text);
    } catch {
      notify("Invalid settings: file is not valid JSON", "error");
      return;
    }
    const failing = precheckSettingsFile(parsed);
    if (failing.length > 0) {
      notify(`Invalid settings: ${failing.join(", ")}`, "error");
      return;
    }
    // The text as read: the backend reports positions in the user's own file.
    await api.importSettings(text);
    await settingsStore.getState().load();
    notify("Settings imported", "success");
  } catch (reason) {
    notify(errorText(reason), "error");
  }
}
