import { describe, expect, test } from "vitest";
import { comboFromKeyPress, displayCombo, shortcutsText, type KeyPress } from "./shortcutCombo";

const press = (key: string, held: Partial<Omit<KeyPress, "key">> = {}): KeyPress => ({
  key,
  metaKey: false,
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  ...held,
});

describe("recording a key press", () => {
  test.each<[string, KeyPress, string | null]>([
    ["modifiers in the order Meta, Ctrl, Alt, Shift", press("k", { shiftKey: true, altKey: true, ctrlKey: true, metaKey: true }), "Meta+Ctrl+Alt+Shift+K"],
    ["Ctrl and a letter", press("k", { ctrlKey: true }), "Ctrl+K"],
    ["Shift and K", press("K", { shiftKey: true }), "Shift+K"],
    ["a key name stays as it is", press("ArrowUp", { altKey: true }), "Alt+ArrowUp"],
    ["Escape alone", press("Escape"), "Escape"],
    ["F5", press("F5", { ctrlKey: true }), "Ctrl+F5"],
    ["Shift alone keeps listening", press("Shift", { shiftKey: true }), null],
    ["Control alone keeps listening", press("Control", { ctrlKey: true }), null],
    ["Meta alone keeps listening", press("Meta", { metaKey: true }), null],
    ["Alt alone keeps listening", press("Alt", { altKey: true }), null],
  ])("%s", (_, keyPress, combo) => {
    expect(comboFromKeyPress(keyPress)).toBe(combo);
  });
});

describe("showing a combination", () => {
  test.each([
    ["Meta+K", "⌘K", "Ctrl+K"],
    ["Meta+k", "⌘K", "Ctrl+K"],
    ["Ctrl+Shift+k", "⌃⇧K", "Ctrl+Shift+K"],
    ["Meta+Ctrl+Alt+Shift+W", "⌘⌃⌥⇧W", "Super+Ctrl+Alt+Shift+W"],
    ["ctrl+ArrowUp", "⌃ArrowUp", "Ctrl+ArrowUp"],
    ["Escape", "Escape", "Escape"],
  ])("%s reads %s on a Mac and %s elsewhere", (combo, mac, linux) => {
    expect(displayCombo(combo, true)).toBe(mac);
    expect(displayCombo(combo, false)).toBe(linux);
  });

  test("on Linux the hints read Ctrl", () => {
    // jsdom's platform is not a Mac's, like the program's.
    expect(displayCombo("Meta+s")).toBe("Ctrl+S");
  });
});

test("setting one shortcut keeps the others; resetting removes only its member", () => {
  const stored = { command_palette: "Ctrl+P" };
  expect(JSON.parse(shortcutsText(stored, "close_tab", "Ctrl+Q"))).toEqual({
    command_palette: "Ctrl+P",
    close_tab: "Ctrl+Q",
  });
  expect(shortcutsText({ ...stored, close_tab: "Ctrl+Q" }, "close_tab", null)).toBe(
    '{"command_palette":"Ctrl+P"}',
  );
});
