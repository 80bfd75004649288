import ELK from "elkjs/lib/elk.bundled.js";
import { describe, expect, it } from "vitest";
import type { LayoutInput, Positions } from "./layoutInput";
import { layoutWithElk } from "./elkLayout";
import { layeredLayout } from "./layeredLayout";
import { foldTallLayout, wrapWideRows } from "./rowWrap";

const tables = (n: number) => Array.from({ length: n }, (_, i) => ({ id: `t${i}`, width: 240, height: 32 + 28 * (2 + (i % 4)) + 4 }));

// [what, the graph]
const GRAPHS: [string, LayoutInput][] = [
  // Every table refers to the first: the layout puts the 99 others in one row.
  ["a hub that 99 tables refer to", { nodes: tables(100), edges: tables(100).slice(1).map((t) => ({ id: t.id, source: t.id, target: "t0" })) }],
  ["100 tables without keys", { nodes: tables(100), edges: [] }],
  ["a chain of 20 and 80 loose tables", { nodes: tables(100), edges: tables(20).slice(1).map((t, i) => ({ id: t.id, source: t.id, target: `t${i}` })) }],
];

function extent(input: LayoutInput, positions: Positions) {
  const boxes = input.nodes.map((n) => ({ ...positions[n.id]!, w: n.width, h: n.height }));
  const width = Math.max(...boxes.map((b) => b.x + b.w)) - Math.min(...boxes.map((b) => b.x));
  const height = Math.max(...boxes.map((b) => b.y + b.h)) - Math.min(...boxes.map((b) => b.y));
  return { boxes, width, height };
}

describe("wide rows of the layout", () => {
  it.each(GRAPHS)("%s come out about as wide as the window's shape, with no box over another", async (_, input) => {
    const laid = await layoutWithElk(new ELK(), input);
    const before = extent(input, laid);
    const placed = wrapWideRows(input, laid, 1.6);
    const { boxes, width, height } = extent(input, placed);
    expect(width / height).toBeLessThan(1.6 * 3);
    expect(width).toBeLessThanOrEqual(Math.max(before.width, 5000));
    for (let i = 0; i < boxes.length; i++) {
      for (let j = i + 1; j < boxes.length; j++) {
        const [a, b] = [boxes[i]!, boxes[j]!];
        const apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
        expect(apart, `${input.nodes[i]!.id} and ${input.nodes[j]!.id}`).toBe(true);
      }
    }
  });

  it("keeps the tables that refer to the hub above it", async () => {
    const [, input] = GRAPHS[0]!;
    const placed = wrapWideRows(input, await layoutWithElk(new ELK(), input), 1.6);
    const hubTop = placed.t0!.y;
    expect(input.nodes.slice(1).every((n) => placed[n.id]!.y + n.height <= hubTop)).toBe(true);
  });

  it("leaves a layout that already fits as it is", () => {
    const input: LayoutInput = { nodes: tables(2), edges: [] };
    const laid = { t0: { x: 40, y: 40 }, t1: { x: 340, y: 40 } };
    expect(wrapWideRows(input, laid, 1.6)).toEqual(laid);
  });
});

describe("tall layouts", () => {
  const apart = (input: LayoutInput, positions: Positions) => {
    const { boxes } = extent(input, positions);
    for (let i = 0; i < boxes.length; i++) {
      for (let j = i + 1; j < boxes.length; j++) {
        const [a, b] = [boxes[i]!, boxes[j]!];
        if (!(a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y)) return `${i} over ${j}`;
      }
    }
    return null;
  };

  it("fold a chain of 200 tables into columns about as wide as the window's shape, no box over another", () => {
    const input: LayoutInput = {
      nodes: tables(200),
      edges: tables(200).slice(1).map((t, i) => ({ id: t.id, source: t.id, target: `t${i}` })),
    };
    const laid = layeredLayout(input);
    expect(extent(input, laid).height / extent(input, laid).width).toBeGreaterThan(50);
    const placed = foldTallLayout(input, laid, 1.6);
    const { width, height } = extent(input, placed);
    expect(width / height).toBeGreaterThan(1.6 / 3);
    expect(width / height).toBeLessThan(1.6 * 3);
    expect(apart(input, placed)).toBeNull();
    // Down the chain each table is below the one that refers to it, or in a column further on.
    for (let i = 0; i < 199; i++) {
      const [above, below] = [placed[`t${i + 1}`]!, placed[`t${i}`]!];
      expect(above.y < below.y || above.x < below.x, `t${i + 1} before t${i}`).toBe(true);
    }
  });

  it("leave a layout that already fits as it is", () => {
    const input: LayoutInput = { nodes: tables(3), edges: [] };
    const laid = { t0: { x: 40, y: 40 }, t1: { x: 340, y: 40 }, t2: { x: 640, y: 40 } };
    expect(foldTallLayout(input, laid, 1.6)).toEqual(laid);
  });
});

