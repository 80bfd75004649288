// Recording and showing key combinations for the customizable shortcuts.

export interface KeyPress {
  key: string;
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

// Pressing one of these alone means the user is still building a combination.
const MODIFIER_KEYS = new Set(["Meta", "Control", "Alt", "Shift"]);

/** The combination of a key press, modifiers first ("Meta+Ctrl+Alt+Shift+K"); null for a lone modifier. */
export function comboFromKeyPress(press: KeyPress): string | null {
  if (MODIFIER_KEYS.has(press.key)) return null;
  const parts: string[] = [];
  if (press.metaKey) parts.push("Meta");
  if (press.ctrlKey) parts.push("Ctrl");
  if (press.altKey) parts.push("Alt");
  if (press.shiftKey) parts.push("Shift");
  parts.push([...press.key].length === 1 ? press.key.toUpperCase() : press.key);
  return parts.join("+");
}

export { displayCombo } from "../frame/keyHint";

export const CUSTOMIZABLE_SHORTCUTS = [
  { id: "command_palette", description: "Open command palette / search" },
  { id: "close_tab", description: "Close current tab (or return home if none)" },
] as const;

export const SYSTEM_SHORTCUTS: { description: string; keys: string[] }[] = [
  { description: "Close modal, dropdown, or popover", keys: ["Esc"] },
  { description: "Submit / confirm in dialogs", keys: ["↵ Enter"] },
  { description: "Follow foreign-key link on focused cell", keys: ["↵ Enter", "Space"] },
  { description: "Toggle row selection", keys: ["Click"] },
  { description: "Select / deselect all visible rows", keys: ["Header ☐"] },
];

/** The stored map with one id set, or removed when `combo` is null, as compact JSON text. */
export function shortcutsText(
  shortcuts: Readonly<Record<string, string>>,
  id: string,
  combo: string | null,
): string {
  const next: Record<string, string> = { ...shortcuts };
  if (combo === null) delete next[id];
  else next[id] = combo;
  return JSON.stringify(next);
}
