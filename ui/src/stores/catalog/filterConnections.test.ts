import { describe, expect, it } from "vitest";
import { connection, folder, tag } from "../../test/records";
import { filterConnections, visibleConnections, type ConnectionFilter } from "./filterConnections";

const tags = [tag("t1", "Billing"), tag("t2", "Reporting"), tag("t3", "Legacy")];
const connections = [
  connection({ id: "a", name: "my-prod-db", host: "db.example.com", environment: "production", tag_ids: ["t1"] }),
  connection({ id: "b", name: "Analytics", host: "10.0.0.5", db_type: "mysql", tag_ids: ["t2", "ghost"] }),
  connection({ id: "c", name: "Cache", host: "cache.local", db_type: "redis", environment: "" }),
  connection({ id: "d", name: "Local file", host: "/data/app.db", db_type: "sqlite", environment: "staging" }),
];
const none: ConnectionFilter = { searchQuery: "", activeTagIds: [], activeDbTypes: [], activeEnvironment: null };
const ids = (list: { id: string }[]) => list.map((c) => c.id);

describe("filterConnections", () => {
  it.each<[string, Partial<ConnectionFilter>, string[]]>([
    ["no filter", {}, ["a", "b", "c", "d"]],
    ["search trimmed and case-folded", { searchQuery: "  PROD " }, ["a"]],
    ["search in the host", { searchQuery: "10.0.0" }, ["b"]],
    ["search in the engine name", { searchQuery: "redis" }, ["c"]],
    ["search in tag names", { searchQuery: "reporting" }, ["b"]],
    ["search across the joined text", { searchQuery: "analytics 10.0" }, ["b"]],
    ["search of spaces only passes all", { searchQuery: "   " }, ["a", "b", "c", "d"]],
    ["either of two tags", { activeTagIds: ["t1", "t2"] }, ["a", "b"]],
    ["an engine list", { activeDbTypes: ["redis", "sqlite"] }, ["c", "d"]],
    ["environment none: null or empty", { activeEnvironment: "none" }, ["b", "c"]],
    ["exact environment", { activeEnvironment: "staging" }, ["d"]],
    ["empty environment text is no filter", { activeEnvironment: "" }, ["a", "b", "c", "d"]],
    ["all filters together", { activeTagIds: ["t1", "t2"], activeDbTypes: ["mysql"], searchQuery: "ana" }, ["b"]],
  ])("%s", (_, filter, expected) => {
    expect(ids(filterConnections(connections, tags, { ...none, ...filter }))).toEqual(expected);
  });
});

describe("visibleConnections", () => {
  const folders = [folder("work"), folder("clients", "work"), folder("home")];
  const placed = [
    connection({ id: "top", environment: null }),
    connection({ id: "w", folder_id: "work" }),
    connection({ id: "cl", folder_id: "clients", environment: "production" }),
    connection({ id: "h", folder_id: "home" }),
  ];
  const view = (fields: Partial<Parameters<typeof visibleConnections>[0]>) =>
    ids(visibleConnections({ ...none, connections: placed, tags: [], folders, activeFolderId: null, ...fields }));

  it("keeps the active folder's whole subtree when no filter is set, and leaves out the top level", () => {
    expect(view({ activeFolderId: "work" })).toEqual(["w", "cl"]);
    expect(view({ activeFolderId: null })).toEqual(["top", "w", "cl", "h"]);
  });

  it("searches the whole catalog once any filter is set, spaces included", () => {
    expect(view({ activeFolderId: "home", activeEnvironment: "production" })).toEqual(["cl"]);
    expect(view({ activeFolderId: "home", searchQuery: " " })).toEqual(["top", "w", "cl", "h"]);
  });

  it("still ends when the folders form a loop", () => {
    const looped = [folder("x", "y"), folder("y", "x")];
    const inLoop = [connection({ id: "in", folder_id: "y" })];
    expect(
      ids(visibleConnections({ ...none, connections: inLoop, tags: [], folders: looped, activeFolderId: "x" })),
    ).toEqual(["in"]);
  });
});
