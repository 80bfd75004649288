// Colour arithmetic of the palette: WCAG contrast ratios and sRGB mixing, as
// color-mix(in srgb, …) mixes.

type Rgb = [number, number, number];

function rgb(hex: string): Rgb {
  let digits = hex.replace(/^#/, "");
  if (digits.length === 3) digits = [...digits].map((d) => d + d).join("");
  return [0, 2, 4].map((at) => parseInt(digits.slice(at, at + 2), 16)) as Rgb;
}

const hexOf = (color: Rgb) => `#${color.map((v) => Math.round(v).toString(16).padStart(2, "0")).join("")}`;

/** color-mix(in srgb, a share, b), share from 0 to 1. */
export function mix(a: string, b: string, share: number): string {
  const [x, y] = [rgb(a), rgb(b)];
  return hexOf(x.map((v, i) => v * share + y[i]! * (1 - share)) as Rgb);
}

function luminance(hex: string): number {
  const [r, g, b] = rgb(hex).map((v) => {
    const c = v / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  }) as Rgb;
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

/** The contrast ratio of two colours, from 1 to 21. */
export function contrastRatio(a: string, b: string): number {
  const [light, dark] = [luminance(a), luminance(b)].sort((p, q) => q - p) as [number, number];
  return (light + 0.05) / (dark + 0.05);
}

export const LIGHT_INK = "#ffffff";
export const DARK_INK = "#0a0a0b";

/** White or near-black, whichever reads better on the background. */
export function inkOn(background: string): string {
  return contrastRatio(LIGHT_INK, background) >= contrastRatio(DARK_INK, background) ? LIGHT_INK : DARK_INK;
}

/** A filled control's hover colour: away from its ink, so the text keeps its contrast. */
export function hoverOf(background: string): string {
  return inkOn(background) === LIGHT_INK ? mix(background, "#000000", 0.88) : mix(background, "#ffffff", 0.88);
}
