export type ShortcutId = "command_palette" | "close_tab";

export const DEFAULT_SHORTCUTS: Readonly<Record<ShortcutId, string>> = {
  command_palette: "Meta+k",
  close_tab: "Meta+w",
};

export interface ParsedBinding {
  meta: boolean;
  ctrl: boolean;
  key: string;
}

const MODIFIERS = new Set(["meta", "cmd", "ctrl", "shift", "alt"]);

/** The user's binding for the id, else the default; undefined when neither exists. */
export function bindingFor(id: string, userShortcuts: Readonly<Record<string, string>> | undefined) {
  return userShortcuts?.[id] ?? (DEFAULT_SHORTCUTS as Record<string, string>)[id];
}

/** Reads "Meta+k" and the like; null when there is no key part (modifiers only). */
export function parseBinding(binding: string): ParsedBinding | null {
  const parts = binding.toLowerCase().split("+");
  const key = parts.filter((part) => !MODIFIERS.has(part)).join("+");
  if (key === "") return null;
  return {
    meta: parts.includes("meta") || parts.includes("cmd"),
    ctrl: parts.includes("ctrl"),
    key,
  };
}

export interface KeyPress {
  key: string;
  metaKey: boolean;
  ctrlKey: boolean;
}

/**
 * Meta bindings also answer to Ctrl, which is how they work on Linux. Shift
 * and Alt are never looked at.
 */
export function bindingMatches(binding: ParsedBinding, event: KeyPress): boolean {
  if (event.key.toLowerCase() !== binding.key) return false;
  if (binding.meta) return event.metaKey || event.ctrlKey;
  return !event.metaKey && event.ctrlKey === binding.ctrl;
}
