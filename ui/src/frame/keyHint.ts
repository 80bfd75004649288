import { isMacPlatform } from "./platform";
import { bindingFor } from "./shortcutBinding";

const MAC_SYMBOLS: Record<string, string> = { meta: "⌘", cmd: "⌘", ctrl: "⌃", alt: "⌥", shift: "⇧" };
const NAMES: Record<string, string> = { ctrl: "Ctrl", alt: "Alt", shift: "Shift" };

const keyName = (key: string) => ([...key].length === 1 ? key.toUpperCase() : key);

/**
 * How a stored combination reads on this platform: "⌘K" on a Mac, "Ctrl+K"
 * elsewhere. A Meta binding answers to Ctrl off the Mac, so it reads Ctrl
 * there, unless Ctrl is part of it too (then Meta is the Super key).
 */
export function displayCombo(combo: string, mac = isMacPlatform()): string {
  const parts = combo.split("+");
  const key = keyName(parts.at(-1) ?? "");
  const held = parts.slice(0, -1).map((part) => part.toLowerCase());
  if (mac) return held.map((part) => MAC_SYMBOLS[part] ?? part).join("") + key;
  const withCtrl = held.includes("ctrl");
  const names = held.map((part) =>
    part === "meta" || part === "cmd" ? (withCtrl ? "Super" : "Ctrl") : (NAMES[part] ?? part),
  );
  return [...names, key].join("+");
}

/** The hint of a customisable shortcut: the user's combination, else its default. */
export function shortcutHint(id: string, userShortcuts: Readonly<Record<string, string>> | undefined, mac?: boolean) {
  const binding = bindingFor(id, userShortcuts);
  return binding === undefined ? "" : displayCombo(binding, mac);
}

/** The commit shortcut's hint: Ctrl+S (⌘S on a Mac). */
export const commitHint = (mac = isMacPlatform()) => displayCombo("Meta+s", mac);
