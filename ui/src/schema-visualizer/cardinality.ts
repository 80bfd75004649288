/** How an edge ends at one of its tables. */
export type EndMark = "one" | "many" | "none";

export interface Marks {
  start: EndMark;
  end: EndMark;
}

// Start = at the referencing column, end = at the referenced one.
const MARKS: Readonly<Record<string, Marks>> = {
  "1:1": { start: "one", end: "one" },
  "0..1:0..1": { start: "one", end: "one" },
  "1:N": { start: "many", end: "one" },
  "0..N": { start: "many", end: "one" },
  "N:M": { start: "many", end: "many" },
};

export function marksOf(cardinality: string): Marks {
  return Object.hasOwn(MARKS, cardinality) ? MARKS[cardinality]! : { start: "none", end: "none" };
}

export interface LegendEntry {
  label: string;
  title: string;
  color: string;
  marks: Marks;
}

export const LEGEND: readonly LegendEntry[] = [
  { label: "1:1", title: "One-to-One", color: "#22c55e", marks: { start: "one", end: "one" } },
  { label: "1:N", title: "One-to-Many", color: "#3b82f6", marks: { start: "many", end: "one" } },
  { label: "N:M", title: "Many-to-Many", color: "#f59e0b", marks: { start: "many", end: "many" } },
];

export const EDGE_COLOR = "#3b82f6";
export const SELECTED_COLOR = "#f59e0b";
