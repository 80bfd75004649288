import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../test/fakeBridge";
import { applyAccent, applyFontSize, applyTheme, isAccentColor } from "./appearance";

const root = document.documentElement;

afterEach(() => {
  root.className = "";
  root.removeAttribute("style");
  root.removeAttribute("data-font-size");
  vi.unstubAllGlobals();
});

function stubPrefersLight(initially: boolean) {
  let matches = initially;
  const listeners = new Set<() => void>();
  vi.stubGlobal("matchMedia", (query: string) => ({
    media: query,
    get matches() {
      return matches;
    },
    addEventListener: (_: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_: string, listener: () => void) => listeners.delete(listener),
  }));
  return {
    set(value: boolean) {
      matches = value;
      for (const listener of [...listeners]) listener();
    },
    listenerCount: () => listeners.size,
  };
}

describe("accent rule", () => {
  it.each([
    ["#2563eb", true],
    ["#A1b2C3", true],
    ["#abc", false],
    ["2563eb", false],
    ["#2563eg", false],
    ["#2563eb ", false],
    ["blue", false],
  ])("%j is taken as an accent: %s", (value, taken) => {
    expect(isAccentColor(value)).toBe(taken);
    applyAccent(root, "#111111");
    applyAccent(root, value);
    expect(root.style.getPropertyValue("--color-accent")).toBe(taken ? value : "");
  });
});

describe("font size", () => {
  it("writes small and large into data-font-size and removes it for medium", () => {
    applyFontSize(root, "small");
    expect(root.getAttribute("data-font-size")).toBe("small");
    applyFontSize(root, "large");
    expect(root.getAttribute("data-font-size")).toBe("large");
    applyFontSize(root, "medium");
    expect(root.hasAttribute("data-font-size")).toBe(false);
  });
});

describe("theme", () => {
  it("puts light on the page root and paints the window #FAFAFA, dark back to #0A0A0B", async () => {
    const sent = installFakeBridge({
      "plugin:window|set_theme": () => null,
      "plugin:window|set_background_color": () => null,
    });
    applyTheme(root, "light");
    expect(root.classList.contains("light")).toBe(true);
    applyTheme(root, "dark");
    expect(root.classList.contains("light")).toBe(false);
    await vi.waitFor(() => expect(sent).toHaveLength(4));
    expect(sent).toEqual([
      { cmd: "plugin:window|set_theme", args: { theme: "light" } },
      { cmd: "plugin:window|set_background_color", args: { color: "#FAFAFA" } },
      { cmd: "plugin:window|set_theme", args: { theme: "dark" } },
      { cmd: "plugin:window|set_background_color", args: { color: "#0A0A0B" } },
    ]);
  });

  it("follows the system in system mode until the mode changes, also when the window calls fail", () => {
    installFakeBridge({});
    const system = stubPrefersLight(true);
    const stop = applyTheme(root, "system");
    expect(root.classList.contains("light")).toBe(true);
    system.set(false);
    expect(root.classList.contains("light")).toBe(false);

    stop?.();
    expect(system.listenerCount()).toBe(0);
    applyTheme(root, "dark");
    system.set(true);
    expect(root.classList.contains("light")).toBe(false);
  });
});
