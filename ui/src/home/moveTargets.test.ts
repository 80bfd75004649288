import { describe, expect, it } from "vitest";
import { folder } from "../test/records";
import { moveTargets } from "./moveTargets";

describe("moveTargets", () => {
  const folders = [folder("work"), folder("clients", "work"), folder("acme", "clients"), folder("home")];
  const ids = (selected: string[]) => moveTargets(folders, selected).map((f) => f.id);

  it("leaves out each selected folder and everything below it", () => {
    expect(ids(["clients"])).toEqual(["work", "home"]);
    expect(ids(["work", "home"])).toEqual([]);
  });

  it("offers every folder when only connections are selected", () => {
    expect(ids(["some-connection"])).toEqual(["work", "clients", "acme", "home"]);
  });

  it("ends on a loop of folders", () => {
    expect(moveTargets([folder("a", "b"), folder("b", "a"), folder("c")], ["a"]).map((f) => f.id)).toEqual(["c"]);
  });
});
