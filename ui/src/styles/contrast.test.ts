import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { PROVIDER_TILES } from "../connection-form/providers";
import { accentColors, DEFAULT_ACCENT } from "../frame/appearance";
import { ACCENT_COLORS } from "../settings/options";
import { TAG_COLORS } from "../widgets/tagColors";
import { contrastRatio, mix } from "./contrast";

// The two palettes as the page computes them from palette.css: the light one is
// the dark one with the light block over it.
// Tests run in the interface folder.
const css = readFileSync("src/styles/palette.css", "utf8");

function block(selector: string): Record<string, string> {
  const body = new RegExp(`${selector.replace(".", "\\.")}\\s*\\{([^}]*)\\}`).exec(css)![1]!;
  const declared: Record<string, string> = {};
  for (const [, name, value] of body.matchAll(/(--[\w-]+):\s*([^;]+);/g)) declared[name!] = value!.trim();
  return declared;
}

const PALETTES = { dark: block(":root"), light: { ...block(":root"), ...block(":root.light") } };
type Vars = Record<string, string>;

// Enough of CSS for the palette: hex colours, var() and color-mix in srgb.
function resolve(value: string, vars: Vars): string {
  const text = value.trim();
  const reference = /^var\((--[\w-]+)\)$/.exec(text);
  if (reference) return resolve(vars[reference[1]!]!, vars);
  const mixed = /^color-mix\(in srgb, (.+?) (var\(--[\w-]+\)|\d+%), (.+)\)$/.exec(text);
  if (mixed) return mix(resolve(mixed[1]!, vars), resolve(mixed[3]!, vars), share(mixed[2]!, vars));
  if (/^#[0-9a-f]{3,6}$/i.test(text)) return text;
  throw new Error(`not a palette colour: ${text}`);
}

function share(value: string, vars: Vars): number {
  const reference = /^var\((--[\w-]+)\)$/.exec(value);
  return parseFloat(reference ? vars[reference[1]!]! : value) / 100;
}

const SURFACES = ["--color-canvas", "--color-surface", "--color-surface-raised"];
const TEXT = 4.5;
const BORDER = 3;

describe.each(Object.entries(PALETTES))("the %s palette", (_, palette) => {
  const colour = (name: string, vars: Vars = palette) => resolve(`var(${name})`, vars);

  it.each(["--color-text", "--color-text-muted", "--color-error-text", "--color-success-text", "--color-warning-text", "--color-number-text"])(
    "%s reads on every surface",
    (name) => {
      for (const surface of SURFACES) expect(contrastRatio(colour(name), colour(surface))).toBeGreaterThanOrEqual(TEXT);
    },
  );

  it.each([...ACCENT_COLORS, DEFAULT_ACCENT])("accent %s: button text, its hover and accent text read", (accent) => {
    const vars = { ...palette, ...accentColors(accent) };
    const ink = colour("--color-accent-contrast", vars);
    expect(contrastRatio(ink, colour("--color-accent", vars))).toBeGreaterThanOrEqual(TEXT);
    expect(contrastRatio(ink, colour("--color-accent-hover", vars))).toBeGreaterThanOrEqual(TEXT);
    for (const surface of SURFACES) {
      expect(contrastRatio(colour("--color-accent-text", vars), colour(surface))).toBeGreaterThanOrEqual(TEXT);
    }
  });

  // Tag chips and environment badges: the colour shaded by the palette's share on
  // a faint tint of itself, with a border of the same shade.
  it.each([...TAG_COLORS, "--color-error", "--color-warning", "--color-success"])(
    "%s as a chip or badge reads, and so does its border",
    (tint) => {
      const base = tint.startsWith("--") ? colour(tint) : tint;
      const ink = resolve(`color-mix(in srgb, ${base} var(--tint-share), var(--color-text))`, palette);
      for (const surface of SURFACES) {
        const background = mix(base, colour(surface), 0.14);
        expect(contrastRatio(ink, background)).toBeGreaterThanOrEqual(TEXT);
        expect(contrastRatio(ink, colour(surface))).toBeGreaterThanOrEqual(BORDER);
      }
    },
  );

  it("a check box's edge and its tick stand out at 3:1", () => {
    const controls = readFileSync("src/styles/controls.css", "utf8");
    const rule = /input\[type="checkbox"\]:not\(\.check-row__input\) \{([^}]*)\}/.exec(controls)![1]!;
    const edge = /border: 1px solid (var\(--[\w-]+\));/.exec(rule)![1]!;
    for (const surface of SURFACES) expect(contrastRatio(resolve(edge, palette), colour(surface))).toBeGreaterThanOrEqual(BORDER);
    expect(contrastRatio("#ffffff", colour("--color-accent"))).toBeGreaterThanOrEqual(BORDER);
  });

  // Small muted lines that explain a result (what a schema comparison covered) stay readable.
  it.each([["src/tools/schema-diff/schemaDiff.css", ".diff-scope"]])("%s %s reads on every surface", (file, selector) => {
    const sheet = readFileSync(file, "utf8");
    const rule = new RegExp(`${selector.replace(".", "\\.")} \\{([^}]*)\\}`).exec(sheet)![1]!;
    const ink = /(?:^|\s)color: ([^;]+);/.exec(rule)![1]!;
    for (const surface of SURFACES) expect(contrastRatio(resolve(ink, palette), colour(surface))).toBeGreaterThanOrEqual(TEXT);
  });

  it("white reads on the danger button and its hover", () => {
    for (const name of ["--color-danger", "--color-danger-hover"]) {
      expect(contrastRatio("#ffffff", colour(name))).toBeGreaterThanOrEqual(TEXT);
    }
  });
});

describe("provider badges", () => {
  it.each(PROVIDER_TILES.map((tile) => [tile.mark, tile.color]))("%s reads on %s", (_, background) => {
    const ink = accentColors(background)["--color-accent-contrast"];
    expect(contrastRatio(ink, background)).toBeGreaterThanOrEqual(TEXT);
  });
});

// The controls' own fading, from their style sheets: a placeholder's opacity and a disabled control's.
const sheets = new Map<string, string>();
const sheet = (file: string) => sheets.get(file) ?? sheets.set(file, readFileSync(file, "utf8")).get(file)!;
const escaped = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/** The opacity a rule of the sheet declares, or null when the sheet has no such rule. */
function ruleOpacity(file: string, selector: string, vars: Vars): number | null {
  const body = new RegExp(`(?:^|[}\\n])\\s*${escaped(selector)}\\s*\\{([^}]*)\\}`).exec(sheet(file))?.[1];
  if (body === undefined) return null;
  const value = /opacity:\s*([^;]+);/.exec(body)?.[1]?.trim() ?? "1";
  const reference = /^var\((--[\w-]+)\)$/.exec(value);
  return parseFloat(reference ? vars[reference[1]!]! : value);
}
const CONTROLS = "src/styles/controls.css";
const opacityOf = (selector: string, vars: Vars, file = CONTROLS) => ruleOpacity(file, selector, vars) ?? 1;

describe.each(Object.entries(PALETTES))("the %s palette's fields and disabled buttons", (_, palette) => {
  const colour = (name: string) => resolve(`var(${name})`, palette);

  it.each([
    [CONTROLS, ".field--input::placeholder"],
    [CONTROLS, ".field__input::placeholder"],
    ["src/home/home.css", ".home-search-box__input::placeholder"],
  ])("%s %s reads at 4.5:1 on every surface", (file, selector) => {
    const opacity = opacityOf(selector, palette, file);
    for (const surface of SURFACES) {
      const shown = mix(colour("--color-text-muted"), colour(surface), opacity);
      expect(contrastRatio(shown, colour(surface))).toBeGreaterThanOrEqual(TEXT);
    }
  });

  it("a disabled button's label stays 3:1 on its fill, plain, primary and danger", () => {
    const opacity = opacityOf(".btn:disabled", palette);
    for (const surface of SURFACES) {
      const under = colour(surface);
      const faded = (name: string) => mix(colour(name), under, opacity);
      expect(contrastRatio(faded("--color-text"), mix(colour("--color-surface"), under, opacity))).toBeGreaterThanOrEqual(BORDER);
      expect(contrastRatio(faded("--color-accent-contrast"), faded("--color-accent"))).toBeGreaterThanOrEqual(BORDER);
      expect(contrastRatio(mix("#ffffff", under, opacity), faded("--color-danger"))).toBeGreaterThanOrEqual(BORDER);
    }
  });

  // Drawn without a fill of their own: what shows of each is its ink, faded, on the surface under it.
  const CHECK_BOX = 'input[type="checkbox"]:not(.check-row__input):disabled';
  it.each([
    [CONTROLS, ".icon-button:disabled", "the icon", ["--color-text-muted"]],
    ["src/db-viewer/dbViewer.css", ".viewer-tool:disabled", "the icon", ["--color-text-muted"]],
    [CONTROLS, CHECK_BOX, "the box's edge", ["--color-text-muted"]],
    [CONTROLS, ".field--input:disabled", "the value and the placeholder", ["--color-text", "--color-text-muted"]],
    ["src/table-form/tableForm.css", ".check-row--disabled", "the label", ["--color-text"]],
    ["src/tools/tools.css", ".tools-check--disabled", "the label and the hint", ["--color-text", "--color-text-muted"]],
  ])("%s %s: %s, 3:1 on every surface", (file, selector, _what, inks) => {
    const opacity = ruleOpacity(file, selector, palette);
    expect(opacity, "the rule").not.toBeNull();
    for (const surface of SURFACES) {
      for (const ink of inks) {
        expect(contrastRatio(mix(colour(ink), colour(surface), opacity!), colour(surface)), ink).toBeGreaterThanOrEqual(BORDER);
      }
    }
  });

  it("the box of a disabled tools row, faded with its row, keeps its edge at 3:1", () => {
    const file = "src/tools/tools.css";
    const row = ruleOpacity(file, ".tools-check--disabled", palette)!;
    const box = ruleOpacity(file, `.tools-check--disabled ${CHECK_BOX}`, palette) ?? opacityOf(CHECK_BOX, palette);
    for (const surface of SURFACES) {
      const edge = mix(colour("--color-text-muted"), colour(surface), row * box);
      expect(contrastRatio(edge, colour(surface))).toBeGreaterThanOrEqual(BORDER);
    }
  });
});
