import { describe, expect, it } from "vitest";
import type { LayoutInput } from "./layoutInput";
import { layeredLayout } from "./layeredLayout";

const box = (id: string, height = 100) => ({ id, width: 240, height });
const edge = (source: string, target: string, i = 0) => ({ id: `e${i}`, source, target });

describe("layered layout", () => {
  it("ranks the referencing table above the referenced one: 60 between boxes, 100 between ranks, 40 around", () => {
    const input: LayoutInput = {
      nodes: [box("orders"), box("items"), box("users", 60)],
      edges: [edge("orders", "users"), edge("items", "users", 1)],
    };
    const at = layeredLayout(input);
    expect(at.orders!.y).toBe(40);
    expect(at.items!.y).toBe(40);
    expect(at.users!.y).toBe(40 + 100 + 100);
    expect(Math.abs(at.orders!.x - at.items!.x)).toBe(240 + 60);
    expect(Math.min(at.orders!.x, at.items!.x)).toBe(40);
    // The rank of one is centred under the rank of two.
    expect(at.users!.x).toBe(40 + (2 * 240 + 60 - 240) / 2);
  });

  it("cuts a cycle and a key to itself, and places every table once", () => {
    const input: LayoutInput = {
      nodes: [box("a"), box("b"), box("c"), box("alone")],
      edges: [edge("a", "b"), edge("b", "c", 1), edge("c", "a", 2), edge("a", "a", 3)],
    };
    const at = layeredLayout(input);
    expect(Object.keys(at).sort()).toEqual(["a", "alone", "b", "c"]);
    expect(at.a!.y).toBeLessThan(at.b!.y);
    expect(at.b!.y).toBeLessThan(at.c!.y);
  });

  it("orders a rank by where its neighbours sit, so that lines do not cross without need", () => {
    // top1 → low_b and top2 → low_a cross unless the lower rank puts low_b first.
    const input: LayoutInput = {
      nodes: [box("top1"), box("top2"), box("low_a"), box("low_b")],
      edges: [edge("top1", "low_b"), edge("top2", "low_a", 1)],
    };
    const at = layeredLayout(input);
    expect(Math.sign(at.top1!.x - at.top2!.x)).toBe(Math.sign(at.low_b!.x - at.low_a!.x));
  });

  it("lays out 1,000 tables with 10 keys each, every box apart from the others of its rank", () => {
    let seed = 11;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    const nodes = Array.from({ length: 1000 }, (_, i) => box(`t${i}`, 32 + 28 * 12));
    const edges = nodes.flatMap((node, i) =>
      i === 0 ? [] : Array.from({ length: 10 }, (_, k) => edge(node.id, `t${Math.floor(next() * i)}`, i * 10 + k)),
    );
    const at = layeredLayout({ nodes, edges });
    expect(Object.keys(at)).toHaveLength(1000);
    const byRank = new Map<number, number[]>();
    for (const { x, y } of Object.values(at)) byRank.set(y, [...(byRank.get(y) ?? []), x]);
    for (const xs of byRank.values()) {
      const sorted = [...xs].sort((a, b) => a - b);
      for (let i = 1; i < sorted.length; i++) expect(sorted[i]! - sorted[i - 1]!).toBe(300);
    }
  });
});
