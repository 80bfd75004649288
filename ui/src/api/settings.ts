import { invoke } from "../shell/invoke";
import type { Settings } from "./types";

export const getSettings = () => invoke<Settings>("get_settings");

/** Values are stored as text, unvalidated: booleans "true"/"false", maps as JSON. */
export const updateSetting = (key: string, value: string) =>
  invoke<null>("update_setting", { key, value });

/** Applies a settings file's whole text in one transaction. */
export const importSettings = (json: string) => invoke<null>("import_settings", { json });

/** The settings file's text. */
export const exportSettings = () => invoke<string>("export_settings");
