import { useSyncExternalStore } from "react";

export type ColorScheme = "light" | "dark";

/** The scheme the page is drawn in now: the root carries "light" for the light theme. */
export const currentColorScheme = (): ColorScheme =>
  document.documentElement.classList.contains("light") ? "light" : "dark";

function subscribe(changed: () => void): () => void {
  const observer = new MutationObserver(changed);
  observer.observe(document.documentElement, { attributes: true, attributeFilter: ["class"] });
  return () => observer.disconnect();
}

/** Follows the theme as the frame applies it, "system" included. */
export function useColorScheme(): ColorScheme {
  return useSyncExternalStore(subscribe, currentColorScheme);
}
