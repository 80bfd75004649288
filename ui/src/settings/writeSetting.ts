import { errorText } from "../shell/errorText";
import { toastStore } from "../stores/toastStore";
import { settingsStore } from "../stores/settingsStore";

/**
 * Writes one preference and reads the record back. A refused write is shown
 * to the user; the controls keep showing the stored record, so they stay on
 * the value that is really in force. Resolves false on failure.
 */
export async function writeSetting(key: string, value: string): Promise<boolean> {
  try {
    await settingsStore.getState().updateSetting(key, value);
    return true;
  } catch (reason) {
    toastStore.getState().notify(`Failed to save setting: ${errorText(reason)}`, "error");
    return false;
  }
}
