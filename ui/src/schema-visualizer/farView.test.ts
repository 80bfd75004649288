import { describe, expect, it } from "vitest";
import {
  FAR_BOXES_A_FRAME,
  fileLines,
  meets,
  nextShown,
  paneCanvasPlacement,
  reachesInto,
  strokeFrames,
  viewOf,
  type LineCell,
} from "./farView";

const box = (id: string, x: number, y: number) => ({ id, position: { x, y }, initialWidth: 240, initialHeight: 100 });

describe("the far drawing's view", () => {
  it("is the pane's rectangle in the diagram's coordinates", () => {
    expect(viewOf([100, -50, 0.5], 800, 600)).toEqual({ x: -200, y: 100, width: 1600, height: 1200 });
  });

  it.each([
    ["inside", box("a", 100, 100), true],
    ["reaching in from the left by its edge", box("b", -240, 100), true],
    ["left of it", box("c", -241, 100), false],
    ["below it", box("d", 100, 601), false],
    ["over its bottom right corner", box("e", 790, 590), true],
  ])("holds a box %s", (_case, node, held) => {
    expect(reachesInto(node, { x: 0, y: 0, width: 800, height: 600 })).toBe(held);
  });
});

describe("the far drawing's boxes", () => {
  it.each([
    [0, 1000, FAR_BOXES_A_FRAME],
    [FAR_BOXES_A_FRAME, 1000, 2 * FAR_BOXES_A_FRAME],
    [990, 1000, 1000],
    [0, 10, 10],
    [10, 10, 10],
  ])("from %i drawn of %i, the next frame draws %i", (shown, total, next) => {
    expect(nextShown(shown, total)).toBe(next);
  });
});

describe("the far drawing's lines canvas", () => {
  it("covers the pane inside the scaled viewport and draws in device pixels at one pixel's width", () => {
    const placement = paneCanvasPlacement([100, -50, 0.5], 800, 600, 2);
    expect(placement.style).toEqual({ left: -200, top: 100, width: 1600, height: 1200 });
    expect(placement.bitmap).toEqual({ width: 1600, height: 1200 });
    expect(placement.drawing).toEqual([1, 0, 0, 1, 200, -100]);
    expect(placement.lineWidth).toBe(2);
    // A diagram point lands where the viewport shows it: x 0 is 100 px across the pane.
    const [a, , , d, e, f] = placement.drawing;
    expect([a * 0 + e, d * 0 + f]).toEqual([100 * 2, -50 * 2]);
  });

  it("keeps a bitmap of at least one pixel for a pane not yet measured", () => {
    expect(paneCanvasPlacement([0, 0, 1], 0, 0, 1).bitmap).toEqual({ width: 1, height: 1 });
  });
});

describe("the far drawing's lines by square", () => {
  it("files each line under the square its start lies in, each square bounding all its lines", () => {
    const cells = new Map<string, LineCell>();
    // Two slices: the second adds to a square the first began.
    fileLines(cells, [10, 20, 30, 5, 150, 150, -40, 300], 100);
    fileLines(cells, [90, 90, 95, 95, -1, 0, -2, -3], 100);
    expect(Object.fromEntries(cells)).toEqual({
      "0,0": { bounds: { x: 10, y: 5, width: 85, height: 90 }, segments: [10, 20, 30, 5, 90, 90, 95, 95] },
      "1,1": { bounds: { x: -40, y: 150, width: 190, height: 150 }, segments: [150, 150, -40, 300] },
      "-1,0": { bounds: { x: -2, y: -3, width: 1, height: 3 }, segments: [-1, 0, -2, -3] },
    });
  });

  it.each([
    ["inside", { x: 10, y: 10, width: 5, height: 5 }, true],
    ["touching its right edge", { x: 100, y: 10, width: 5, height: 5 }, true],
    ["beyond its right edge", { x: 101, y: 10, width: 5, height: 5 }, false],
    ["above it", { x: 10, y: -20, width: 5, height: 19 }, false],
    ["around it", { x: -10, y: -10, width: 200, height: 200 }, true],
  ])("a square %s meets the view or not", (_case, bounds, met) => {
    expect(meets(bounds, { x: 0, y: 0, width: 100, height: 100 })).toBe(met);
  });
});

describe("the far lines' strokes", () => {
  const view = { x: 0, y: 0, width: 1000, height: 1000 };
  const cell = (name: string, lines: number, x = 0) => ({ name, lines, bounds: { x, y: 0, width: 10, height: 10 } });

  it.each([
    ["nothing in view: no frame", [cell("far", 5, 2000)], []],
    ["all within the budget: one frame", [cell("a", 4), cell("b", 6)], [["a", "b"]]],
    ["over it: a new frame before the square that would pass it", [cell("a", 6), cell("b", 5), cell("c", 4)], [["a"], ["b", "c"]]],
    ["a square larger than the budget: a frame of its own", [cell("a", 2), cell("big", 25), cell("c", 3)], [["a"], ["big"], ["c"]]],
    ["squares out of view left out", [cell("a", 6), cell("far", 9, 2000), cell("c", 4)], [["a", "c"]]],
  ])("%s", (_case, cells, frames) => {
    expect(strokeFrames(cells, view, 10).map((frame) => frame.map((c) => c.name))).toEqual(frames);
  });
});
