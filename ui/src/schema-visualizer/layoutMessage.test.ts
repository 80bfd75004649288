import { describe, expect, it } from "vitest";
import { LayoutPacker, packedBuffers, packPlaces, unpackLayout } from "./layoutMessage";

function packed(boxes: [string, number, number][], links: [number, number][]) {
  const packer = new LayoutPacker(boxes.length);
  const indices = boxes.map(([id, width, height]) => packer.box(id, width, height));
  for (const [source, target] of links) packer.link(source, target);
  return { indices, layout: packer.packed() };
}

describe("the layout's message", () => {
  it("carries the boxes and their links through the packed form unchanged", () => {
    const { indices, layout } = packed(
      [
        ["orders", 240, 120],
        ["users", 240, 64.5],
      ],
      [
        [0, 1],
        [1, 1],
      ],
    );
    expect(indices).toEqual([0, 1]);
    expect(unpackLayout(layout)).toEqual({
      nodes: [
        { id: "orders", width: 240, height: 120 },
        { id: "users", width: 240, height: 64.5 },
      ],
      edges: [
        { id: "layout-0", source: "orders", target: "users" },
        { id: "layout-1", source: "users", target: "users" },
      ],
    });
  });

  it("keeps every link of a box with more links than it first made room for", () => {
    const links = Array.from({ length: 100 }, (_, i): [number, number] => [i % 2, (i + 1) % 2]);
    const { layout } = packed(
      [
        ["a", 1, 1],
        ["b", 1, 1],
      ],
      links,
    );
    expect(Array.from(layout.links)).toEqual(links.flat());
  });

  it("hands over its numbers as buffers that move with the message", () => {
    const { layout } = packed([["a", 1, 2]], [[0, 0]]);
    expect(packedBuffers(layout)).toEqual([layout.sizes.buffer, layout.links.buffer]);
    expect(layout.sizes).toBeInstanceOf(Float64Array);
    expect(layout.links).toBeInstanceOf(Uint32Array);
  });
});

describe("the layout's answer", () => {
  it("gives each box's corner in the order of the boxes, NaN for a box the layout left out", () => {
    const places = packPlaces(["orders", "gone", "users"], { users: { x: 40, y: 300 }, orders: { x: 40.5, y: 40 } });
    expect(places).toBeInstanceOf(Float64Array);
    expect(Array.from(places)).toEqual([40.5, 40, Number.NaN, Number.NaN, 40, 300]);
  });
});
