import { describe, expect, it } from "vitest";
import { tag } from "../../test/records";
import { orderedTags } from "./orderedTags";

const names = (list: { name: string }[]) => list.map((t) => t.name);

describe("orderedTags", () => {
  const tags = [tag("d", "d"), tag("a", "a"), tag("c", "c"), tag("b", "b")];

  it("keeps the stored order when no order is set", () => {
    expect(names(orderedTags(tags, []))).toEqual(["d", "a", "c", "b"]);
  });

  it("puts listed tags first by position, then the others by name, ignoring unknown ids", () => {
    expect(names(orderedTags(tags, ["c", "gone", "a"]))).toEqual(["c", "a", "b", "d"]);
  });

  it("does not change the array it was given", () => {
    const copy = [...tags];
    orderedTags(tags, ["b"]);
    expect(tags).toEqual(copy);
  });
});
