import { describe, expect, it } from "vitest";
import { folder } from "../../test/records";
import { childFolders, folderPath, folderPathLabel, folderSubtreeIds } from "./folderTree";

const folders = [
  folder("clients", "work", { name: "Clients" }),
  folder("home", null, { name: "Home" }),
  folder("acme", "clients", { name: "Acme" }),
  folder("work", null, { name: "Work" }),
  folder("internal", "work", { name: "Internal" }),
];

describe("folder walks", () => {
  it("labels the top level Root and a nested folder by its path", () => {
    expect(folderPathLabel(folders, null)).toBe("Root");
    expect(folderPathLabel(folders, "missing")).toBe("Root");
    expect(folderPathLabel(folders, "clients")).toBe("Work → Clients");
    expect(folderPathLabel(folders, "acme")).toBe("Work → Clients → Acme");
  });

  it("lists a subtree depth first, each level in array order", () => {
    expect(folderSubtreeIds(folders, "work")).toEqual(["work", "clients", "acme", "internal"]);
    expect(folderSubtreeIds(folders, "home")).toEqual(["home"]);
  });

  it("gives the children of a parent, null meaning the top level", () => {
    expect(childFolders(folders, null).map((f) => f.id)).toEqual(["home", "work"]);
    expect(childFolders(folders, "work").map((f) => f.id)).toEqual(["clients", "internal"]);
  });

  it("stops every walk on a loop instead of running forever", () => {
    const looped = [folder("a", "c"), folder("b", "a"), folder("c", "b"), folder("self", "self")];
    expect(folderSubtreeIds(looped, "a")).toEqual(["a", "b", "c"]);
    expect(folderPath(looped, "a").map((f) => f.id)).toEqual(["b", "c", "a"]);
    expect(folderPathLabel(looped, "self")).toBe("self");
    expect(folderSubtreeIds(looped, "self")).toEqual(["self"]);
  });
});
