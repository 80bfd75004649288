import { useEffect } from "react";
import { settingsStore } from "../stores/settingsStore";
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
  const theme = settingsStore((state) => state.settings?.theme ?? DEFAULT_THEME);
  const fontSize = settingsStore((state) => state.settings?.font_size ?? DEFAULT_FONT_SIZE);
  const accent = settingsStore((state) => state.settings?.accent_color ?? DEFAULT_ACCENT);
  const root = document.documentElement;

  useEffect(() => applyTheme(root, theme), [root, theme]);
  useEffect(() => applyFontSize(root, fontSize), [root, fontSize]);
  useEffect(() => applyAccent(root, accent), [root, accent]);
}
