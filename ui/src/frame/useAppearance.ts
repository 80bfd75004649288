import { useEffect } from "react";
import { useSettingsStore } from "../stores/settingsStore";
import {
  applyAccent,
  applyFontSize,
  applyTheme,
  DEFAULT_ACCENT,
  DEFAULT_FONT_SIZE,
  DEFAULT_THEME,
} from "./appearance";

/** Keeps the page root and the window in step with the appearance settings. */
export function useAppearance(): void {
  const theme = useSettingsStore((state) => state.settings?.theme ?? DEFAULT_THEME);
  const fontSize = useSettingsStore((state) => state.settings?.font_size ?? DEFAULT_FONT_SIZE);
  const accent = useSettingsStore((state) => state.settings?.accent_color ?? DEFAULT_ACCENT);
  const root = document.documentElement;

  useEffect(() => applyTheme(root, theme), [root, theme]);
  useEffect(() => applyFontSize(root, fontSize), [root, fontSize]);
  useEffect(() => applyAccent(root, accent), [root, accent]);
}
