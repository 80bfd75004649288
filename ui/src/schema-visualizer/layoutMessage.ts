import type { LayoutInput, Positions } from "./layoutInput";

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

/**
 * Packs a layout's input a box and a link at a time, as the diagram is built: packed at once,
 * the boxes of 50,000 tables held the page for 60 to 100 ms.
 */
export class LayoutPacker {
  private readonly ids: string[] = [];
  private readonly sizes: Float64Array;
  private links = new Uint32Array(64);
  private linked = 0;

  constructor(boxes: number) {
    this.sizes = new Float64Array(2 * boxes);
  }

  /** Adds the next box; answers its index. */
  box(id: string, width: number, height: number): number {
    const index = this.ids.length;
    this.ids.push(id);
    this.sizes[2 * index] = width;
    this.sizes[2 * index + 1] = height;
    return index;
  }

  link(source: number, target: number): void {
    if (this.linked + 2 > this.links.length) {
      const grown = new Uint32Array(2 * this.links.length);
      grown.set(this.links);
      this.links = grown;
    }
    this.links[this.linked++] = source;
    this.links[this.linked++] = target;
  }

  packed(): PackedLayout {
    return { ids: this.ids, sizes: this.sizes.subarray(0, 2 * this.ids.length), links: this.links.subarray(0, this.linked) };
  }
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

/**
 * Where the layout put each box, as the worker answers it: the top-left corner's x and y of
 * each box in the order of the layout's ids, NaN for a box it left out. The places of 50,000
 * boxes as objects took the page 70 to 80 ms to read from the message.
 */
export type PackedPlaces = Float64Array;

export function packPlaces(ids: readonly string[], positions: Positions): PackedPlaces {
  const places = new Float64Array(2 * ids.length).fill(Number.NaN);
  ids.forEach((id, i) => {
    const position = positions[id];
    if (!position) return;
    places[2 * i] = position.x;
    places[2 * i + 1] = position.y;
  });
  return places;
}
