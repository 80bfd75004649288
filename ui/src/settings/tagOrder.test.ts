import { expect, test } from "vitest";
import type { Tag } from "../api/types";
import { baseOrder, movedTo, swappedWithNeighbour } from "./tagOrder";

const tag = (id: string): Tag => ({ id, name: id, color: "#ef4444", created_at: "" });
const shown = ["a", "b", "c", "d"].map(tag);

test.each<[string, string[], string[]]>([
  ["the stored order when it names exactly the tags", ["d", "c", "b", "a"], ["d", "c", "b", "a"]],
  ["the shown order when the stored one is shorter", ["d", "c"], ["a", "b", "c", "d"]],
  ["the shown order when the stored one names a deleted tag", ["d", "c", "b", "gone"], ["a", "b", "c", "d"]],
  ["the shown order when nothing is stored", [], ["a", "b", "c", "d"]],
])("base order: %s", (_, stored, base) => {
  expect(baseOrder(stored, shown)).toEqual(base);
});

test.each<[string, string, string, string[] | null]>([
  ["down onto a later row", "a", "c", ["b", "c", "a", "d"]],
  ["up onto an earlier row", "d", "b", ["a", "d", "b", "c"]],
  ["onto itself", "b", "b", null],
  ["onto a row that is not there", "b", "x", null],
])("drop %s", (_, id, to, order) => {
  expect(movedTo(["a", "b", "c", "d"], id, to)).toEqual(order);
});

test.each<[string, -1 | 1, string[] | null]>([
  ["b", -1, ["b", "a", "c", "d"]],
  ["b", 1, ["a", "c", "b", "d"]],
  ["a", -1, null],
  ["d", 1, null],
])("moving %s by %i", (id, step, order) => {
  expect(swappedWithNeighbour(["a", "b", "c", "d"], id, step)).toEqual(order);
});
