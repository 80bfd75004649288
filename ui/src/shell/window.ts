import { invoke } from "./invoke";

/** null lets the window follow the desktop's theme. */
export type WindowTheme = "dark" | "light" | null;

export const setWindowTitle = (title: string) => invoke<null>("plugin:window|set_title", { title });

export const setWindowTheme = (theme: WindowTheme) =>
  invoke<null>("plugin:window|set_theme", { theme });

/** color is "#RRGGBB". */
export const setWindowBackgroundColor = (color: string) =>
  invoke<null>("plugin:window|set_background_color", { color });

export const startWindowDragging = () => invoke<null>("plugin:window|start_dragging");

export const windowTitle = () => invoke<string>("plugin:window|title");

/** While guarded, a close of the window asks the page ("close-requested") instead of closing. */
export const guardWindowClose = (guarded: boolean) => invoke<null>("plugin:window|guard_close", { guarded });

/** The answer to a "close-requested": true closes the window, false keeps it. */
export const answerWindowClose = (close: boolean) => invoke<null>("plugin:window|answer_close", { close });
