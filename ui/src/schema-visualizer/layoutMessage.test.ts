import { describe, expect, it } from "vitest";
import type { LayoutInput } from "./diagramModel";
import { packedBuffers, packLayout, unpackLayout } from "./layoutMessage";

describe("the layout's message", () => {
  it("carries the boxes and their links through the packed form unchanged", () => {
    const input: LayoutInput = {
      nodes: [
        { id: "orders", width: 240, height: 120 },
        { id: "users", width: 240, height: 64.5 },
      ],
      edges: [
        { id: "layout-0", source: "orders", target: "users" },
        { id: "layout-1", source: "users", target: "users" },
      ],
    };
    expect(unpackLayout(packLayout(input))).toEqual(input);
  });

  it("leaves out a link to a box it does not have", () => {
    const packed = packLayout({
      nodes: [{ id: "orders", width: 240, height: 120 }],
      edges: [{ id: "layout-0", source: "orders", target: "gone" }],
    });
    expect(unpackLayout(packed).edges).toEqual([]);
  });

  it("hands over its numbers as buffers that move with the message", () => {
    const packed = packLayout({ nodes: [{ id: "a", width: 1, height: 2 }], edges: [{ id: "layout-0", source: "a", target: "a" }] });
    expect(packedBuffers(packed)).toEqual([packed.sizes.buffer, packed.links.buffer]);
    expect(packed.sizes).toBeInstanceOf(Float64Array);
    expect(packed.links).toBeInstanceOf(Uint32Array);
  });
});
