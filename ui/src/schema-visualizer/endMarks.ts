import type { EndMark } from "./cardinality";

/**
 * The path of an end mark at (x, y), where the line leaves its box in direction dir
 * (1 to the right, -1 to the left). A bar crosses the line; a crow's foot opens at the box.
 */
export function markPath(mark: EndMark, x: number, y: number, dir: 1 | -1): string {
  const at = x + 4 * dir;
  if (mark === "one") return `M ${at} ${y - 10} L ${at} ${y + 10}`;
  if (mark === "many") {
    const tip = at + 10 * dir;
    return `M ${at} ${y - 6} L ${tip} ${y} M ${at} ${y} L ${tip} ${y} M ${at} ${y + 6} L ${tip} ${y}`;
  }
  return "";
}

/** The same marks in the legend's 36 by 12 sample, inward from x. */
export function sampleMarkPath(mark: EndMark, x: number, dir: 1 | -1): string {
  if (mark === "one") return `M ${x} 2 L ${x} 10`;
  if (mark === "many") {
    const tip = x + 6 * dir;
    return `M ${x} 3 L ${tip} 6 M ${x} 6 L ${tip} 6 M ${x} 9 L ${tip} 6`;
  }
  return "";
}
