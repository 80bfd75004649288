import { describe, expect, it } from "vitest";
import { avoidingOffset } from "./avoidCells";

const rect = (left: number, top: number, width: number, height: number) => ({ left, top, right: left + width, bottom: top + height });
const VIEW = { width: 1024, height: 768 };
// Where the popover opens: under the tab bar, at the window's right.
const POPOVER = rect(630, 80, 380, 350);

describe("avoidingOffset", () => {
  it.each([
    ["covers nothing: stays", [rect(100, 120, 200, 36)], { dx: 0, dy: 0 }],
    ["a cell under it: moves below it", [rect(700, 120, 200, 36)], { dx: 0, dy: 120 + 36 + 8 - 80 }],
    [
      "the cell and its message under it: below both",
      [rect(700, 120, 200, 36), rect(650, 156, 260, 30)],
      { dx: 0, dy: 186 + 8 - 80 },
    ],
    ["no room below: collapsed", [rect(700, 400, 200, 36)], null],
    ["something else below it in the way: collapsed", [rect(700, 120, 200, 36), rect(640, 450, 100, 30)], null],
  ])("%s", (_, keep, offset) => expect(avoidingOffset(POPOVER, keep, VIEW)).toEqual(offset));
});
