import { useEffect } from "react";
import { settingsStore } from "../stores/settingsStore";
import { bindingFor, bindingMatches, parseBinding } from "./shortcutBinding";

/** Runs action on the key binding of id for as long as the calling view is mounted. */
export function useShortcut(id: string, action: () => void): void {
  const shortcuts = settingsStore((state) => state.settings?.shortcuts);
  useEffect(() => {
    const binding = bindingFor(id, shortcuts);
    const parsed = binding === undefined ? null : parseBinding(binding);
    if (!parsed) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (!bindingMatches(parsed, event)) return;
      event.preventDefault();
      action();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [id, action, shortcuts]);
}
