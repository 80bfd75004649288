import { describe, expect, it } from "vitest";
import { bindingFor, bindingMatches, parseBinding } from "./shortcutBinding";

const press = (key: string, mods: { meta?: boolean; ctrl?: boolean; shift?: boolean; alt?: boolean } = {}) => ({
  key,
  metaKey: !!mods.meta,
  ctrlKey: !!mods.ctrl,
  shiftKey: !!mods.shift,
  altKey: !!mods.alt,
});

describe("shortcut matching", () => {
  it.each([
    ["Meta+k", press("k", { ctrl: true }), true],
    ["Meta+k", press("k", { meta: true }), true],
    ["Meta+k", press("K", { ctrl: true, shift: true }), true],
    ["Meta+k", press("k"), false],
    ["Meta+k", press("j", { ctrl: true }), false],
    ["Cmd+W", press("w", { meta: true }), true],
    ["Ctrl+Shift+K", press("k", { ctrl: true }), true],
    ["Ctrl+Shift+K", press("K", { ctrl: true, shift: true }), true],
    ["Ctrl+Shift+K", press("k", { meta: true }), false],
    ["Ctrl+Shift+K", press("k", { meta: true, ctrl: true }), false],
    ["Ctrl+Shift+K", press("k"), false],
    ["k", press("k"), true],
    ["k", press("k", { ctrl: true }), false],
    ["Alt+F4", press("F4", { alt: true }), true],
  ])("%s against %o → %s", (binding, event, expected) => {
    const parsed = parseBinding(binding);
    expect(parsed).not.toBeNull();
    expect(bindingMatches(parsed!, event)).toBe(expected);
  });

  it.each(["Shift", "ctrl+shift", "Meta+Alt", ""])("a binding of modifiers only (%j) registers nothing", (binding) => {
    expect(parseBinding(binding)).toBeNull();
  });

  it("takes the user's binding over the default, and the default otherwise", () => {
    expect(bindingFor("command_palette", {})).toBe("Meta+k");
    expect(bindingFor("close_tab", undefined)).toBe("Meta+w");
    expect(bindingFor("command_palette", { command_palette: "Ctrl+Shift+K" })).toBe("Ctrl+Shift+K");
    expect(bindingFor("unknown_action", {})).toBeUndefined();
  });
});
