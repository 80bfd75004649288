import { setWindowBackgroundColor, setWindowTheme, type WindowTheme } from "../shell/window";
import { hoverOf, inkOn } from "../styles/contrast";

export const DEFAULT_THEME = "system";
export const DEFAULT_FONT_SIZE = "medium";
export const DEFAULT_ACCENT = "#2563EB";

const WINDOW_BACKGROUND = { dark: "#0A0A0B", light: "#FAFAFA" } as const;
const ACCENT_PATTERN = /^#[0-9a-fA-F]{6}$/;
const PREFERS_LIGHT = "(prefers-color-scheme: light)";

const ignore = () => {};

/** Only "#" and six hexadecimal digits are taken; anything else means the default accent. */
export function isAccentColor(value: string): boolean {
  return ACCENT_PATTERN.test(value);
}

const ACCENT_PROPERTIES = ["--color-accent", "--color-accent-contrast", "--color-accent-hover"] as const;

/** The accent with the text colour and hover colour that keep its buttons readable. */
export function accentColors(accent: string): Record<(typeof ACCENT_PROPERTIES)[number], string> {
  return { "--color-accent": accent, "--color-accent-contrast": inkOn(accent), "--color-accent-hover": hoverOf(accent) };
}

export function applyAccent(root: HTMLElement, accent: string): void {
  if (!isAccentColor(accent)) {
    for (const property of ACCENT_PROPERTIES) root.style.removeProperty(property);
    return;
  }
  for (const [property, value] of Object.entries(accentColors(accent))) root.style.setProperty(property, value);
}

export function applyFontSize(root: HTMLElement, fontSize: string): void {
  if (fontSize === "medium") root.removeAttribute("data-font-size");
  else root.setAttribute("data-font-size", fontSize);
}

function tellWindow(theme: WindowTheme): Promise<unknown> {
  return setWindowTheme(theme).catch(ignore);
}

/**
 * Puts the theme on the page and the window. Returns the clean-up of the
 * "system" mode's listener, or undefined for a fixed theme.
 */
export function applyTheme(root: HTMLElement, theme: string): (() => void) | undefined {
  if (theme === "dark" || theme === "light") {
    root.classList.toggle("light", theme === "light");
    void tellWindow(theme);
    void setWindowBackgroundColor(WINDOW_BACKGROUND[theme]).catch(ignore);
    return undefined;
  }
  if (typeof window.matchMedia !== "function") {
    root.classList.remove("light");
    void tellWindow(null);
    return undefined;
  }
  const query = window.matchMedia(PREFERS_LIGHT);
  let active = true;
  const follow = () => {
    if (active) root.classList.toggle("light", window.matchMedia(PREFERS_LIGHT).matches);
  };
  follow();
  // The page's preference follows the window's once the window is reset.
  void tellWindow(null).then(follow);
  query.addEventListener("change", follow);
  return () => {
    active = false;
    query.removeEventListener("change", follow);
  };
}
