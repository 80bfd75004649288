import { create } from "zustand";
import * as api from "../api";
import type { Settings } from "../api/types";
import { errorText } from "../shell/errorText";

export interface SettingsState {
  /** The record of the last successful read; null until one succeeds. */
  settings: Settings | null;
  loading: boolean;
  error: string | null;
  load: () => Promise<void>;
  /** Writes one key, then reads the whole record again. */
  updateSetting: (key: string, value: string) => Promise<void>;
}

export const settingsStore = create<SettingsState>()((set, get) => ({
  settings: null,
  loading: false,
  error: null,

  load: async () => {
    set({ loading: true, error: null });
    try {
      const settings = await api.getSettings();
      set({ settings, loading: false });
    } catch (reason) {
      // Readers keep the previous record, or their own defaults.
      set({ loading: false, error: errorText(reason) });
    }
  },

  updateSetting: async (key, value) => {
    await api.updateSetting(key, value);
    await get().load();
  },
}));

