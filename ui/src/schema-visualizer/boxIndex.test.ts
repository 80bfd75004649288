import { describe, expect, it } from "vitest";
import { BOX_SQUARE, BoxIndex, indexBoxes } from "./boxIndex";
import { reachesInto, type Rect } from "./farView";
import { SLICE_MS } from "./slices";

const box = (id: string, x: number, y: number, height = 100) => ({ id, position: { x, y }, initialWidth: 240, initialHeight: height });

// What a pass over every box finds: the index must find the same, in the same order.
const boxesInView = (boxes: readonly ReturnType<typeof box>[], view: Rect) => boxes.filter((b) => reachesInto(b, view));

function seeded() {
  let seed = 11;
  return () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
}

// Boxes over several squares each way, some across the origin, some many squares tall.
const next = seeded();
const boxes = Array.from({ length: 400 }, (_, i) =>
  box(`t${i}`, Math.round((next() - 0.3) * 8 * BOX_SQUARE), Math.round((next() - 0.3) * 8 * BOX_SQUARE), i % 50 === 0 ? 3 * BOX_SQUARE : 100 + (i % 7) * 28),
);
const filed = new BoxIndex<(typeof boxes)[number]>();
boxes.forEach((b) => filed.add(b));

describe("the index of the boxes", () => {
  it.each([
    ["inside one square", { x: 10, y: 10, width: 500, height: 400 }],
    ["over the corners of four", { x: BOX_SQUARE - 300, y: BOX_SQUARE - 300, width: 600, height: 600 }],
    ["left of and above the origin", { x: -3000, y: -2500, width: 2900, height: 2000 }],
    ["over most of the diagram", { x: -2 * BOX_SQUARE, y: -2 * BOX_SQUARE, width: 9 * BOX_SQUARE, height: 7 * BOX_SQUARE }],
    ["far wider than the diagram", { x: -1e6, y: -1e6, width: 2e6, height: 2e6 }],
    ["where no box is", { x: 1e6, y: 1e6, width: 100, height: 100 }],
    ["a point on a square's corner", { x: BOX_SQUARE, y: BOX_SQUARE, width: 0, height: 0 }],
  ])("finds the boxes in a view %s that a pass over all of them finds, in their order", (_case, view) => {
    expect(filed.inView(view)).toEqual(boxesInView(boxes, view));
  });

  it("finds a box many squares tall from a view near its bottom only", () => {
    const tall = new BoxIndex();
    tall.add(box("tall", 0, 0, 5 * BOX_SQUARE));
    expect(tall.inView({ x: 0, y: 4.5 * BOX_SQUARE, width: 10, height: 10 }).map((b) => b.id)).toEqual(["tall"]);
  });

  it("finds a box by name, and where it is in the order the boxes were added", () => {
    expect(filed.get("t7")).toBe(boxes[7]);
    expect(filed.get("none")).toBeUndefined();
    expect([filed.placeOf("t7"), filed.placeOf("none")]).toEqual([7, undefined]);
  });

  it("gives where the boxes in view are in the order they were added", () => {
    const view = { x: 0, y: 0, width: 2 * BOX_SQUARE, height: 2 * BOX_SQUARE };
    expect(filed.placesInView(view).map((place) => boxes[place])).toEqual(boxesInView(boxes, view));
  });
});

describe("filing the boxes in slices", () => {
  it.each([
    ["a clock that never moves: no pause", 0, 0],
    ["each box taking half a slice: a pause every second box", SLICE_MS / 2, 200],
  ])("files every box, with %s", async (_case, boxMs, pauses) => {
    let clock = 0;
    let paused = 0;
    const index = await indexBoxes(boxes, async () => void paused++, () => true, () => (clock += boxMs));
    const view = { x: 0, y: 0, width: 3 * BOX_SQUARE, height: 2 * BOX_SQUARE };
    expect(index?.inView(view)).toEqual(boxesInView(boxes, view));
    expect(paused).toBe(pauses);
  });

  it("stops at the first pause after it is no longer wanted, and answers nothing", async () => {
    let clock = 0;
    let wanted = true;
    const index = await indexBoxes(boxes, async () => void (wanted = false), () => wanted, () => (clock += SLICE_MS));
    expect(index).toBeNull();
  });
});
