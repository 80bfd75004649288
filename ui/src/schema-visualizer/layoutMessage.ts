import type { LayoutInput } from "./diagramModel";

/**
 * A layout's input as the worker is sent it: the box names, and the sizes and the links (by
 * box index) in buffers that move to the worker rather than being copied. Thousands of small
 * objects took the page tens of milliseconds to copy into the message.
 */
export interface PackedLayout {
  ids: string[];
  /** Width and height of each box, in the order of `ids`. */
  sizes: Float64Array;
  /** Source and target index of each link. */
  links: Uint32Array;
}

export function packLayout(input: LayoutInput): PackedLayout {
  const index = new Map(input.nodes.map((node, i) => [node.id, i]));
  const sizes = new Float64Array(2 * input.nodes.length);
  input.nodes.forEach((node, i) => {
    sizes[2 * i] = node.width;
    sizes[2 * i + 1] = node.height;
  });
  const links = new Uint32Array(2 * input.edges.length);
  let linked = 0;
  for (const edge of input.edges) {
    const source = index.get(edge.source);
    const target = index.get(edge.target);
    // A link to a box the layout does not have has nothing to pull on.
    if (source === undefined || target === undefined) continue;
    links[linked++] = source;
    links[linked++] = target;
  }
  return { ids: input.nodes.map((node) => node.id), sizes, links: links.subarray(0, linked) };
}

/** The buffers a packed layout hands over with its message. */
export const packedBuffers = (packed: PackedLayout): ArrayBuffer[] =>
  [packed.sizes.buffer, packed.links.buffer] as ArrayBuffer[];

/** The layout's input again, on the worker's side; links are named by their order. */
export function unpackLayout({ ids, sizes, links }: PackedLayout): LayoutInput {
  const nodes = ids.map((id, i) => ({ id, width: sizes[2 * i]!, height: sizes[2 * i + 1]! }));
  const edges: LayoutInput["edges"] = [];
  for (let i = 0; i + 1 < links.length; i += 2) {
    edges.push({ id: `layout-${i / 2}`, source: ids[links[i]!]!, target: ids[links[i + 1]!]! });
  }
  return { nodes, edges };
}
