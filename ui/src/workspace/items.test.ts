import { describe, expect, it } from "vitest";
import { objectLookupKeys } from "../api/objects";
import { displayName, emptyListText, identityKey, itemSchema, matchesFilter } from "./items";
import { lastCommittedDdl, reloadOnSchema } from "./listSource";
import { OBJECT_TYPES, offeredTypes } from "./objectTypes";

describe("derived values of a list item", () => {
  it.each([
    [{ name: "f", argument_types: ["integer", "text"] }, "f(integer, text)", "f(integer,text)"],
    [{ name: "f", argument_types: [] }, "f", "f()"],
    [{ name: "seq" }, "seq", "seq"],
    [{ name: "Mixed Case", argument_types: ["text"] }, "Mixed Case(text)", "Mixed Case(text)"],
  ])("%j shows as %s and is known as %s", (item, shown, identity) => {
    expect(displayName(item)).toBe(shown);
    expect(identityKey(item)).toBe(identity);
  });

  it.each([
    [{ name: "r", memberships: [] }, ""],
    [{ name: "f", schema: "audit" }, "audit"],
  ])("the schema of %j is %j", (item, schema) => expect(itemSchema(item)).toBe(schema));
});

describe("the filter", () => {
  const item = { name: "Compute_Total", argument_types: ["integer"] };
  it.each([
    ["", true],
    ["   ", true],
    ["  TOTAL ", true],
    ["(integer", true],
    ["integer,", false],
    ["missing", false],
  ])("%j shows the row: %s", (filter, shown) => expect(matchesFilter(item, filter)).toBe(shown));

  it.each([
    ["functions", "", "No functions found"],
    ["roles", "  ", "No roles found"],
    ["indexes", " Ab ", 'No indexes matching " Ab "'],
  ])("an empty %s list with filter %j reads %j", (plural, filter, text) =>
    expect(emptyListText(plural, filter)).toBe(text),
  );
});

describe("the object types", () => {
  it("offers nine types without hypertables and ten with them, hypertables after extensions", () => {
    expect(offeredTypes(false).map((t) => t.label)).toEqual([
      "Functions", "Triggers", "Sequences", "Enums", "Extensions", "Indexes", "Constraints", "Procedures", "Roles",
    ]);
    expect(offeredTypes(null)).toHaveLength(9);
    const all = offeredTypes(true).map((t) => t.key);
    expect(all).toHaveLength(10);
    expect(all.indexOf("hypertables")).toBe(all.indexOf("extensions") + 1);
  });

  it("gives each type its kind", () => {
    expect(Object.fromEntries(OBJECT_TYPES.map((t) => [t.key, t.kind]))).toEqual({
      functions: "function", triggers: "trigger", sequences: "sequence", enums: "enum", extensions: "extension",
      hypertables: "table", indexes: "index", constraints: "constraint", procedures: "procedure", roles: "role",
    });
  });
});

describe("reload rules", () => {
  it.each([
    ["functions", "public", "audit", true],
    ["extensions", "public", "audit", true],
    ["roles", "public", "audit", false],
    ["functions", "audit", "audit", false],
    ["functions", undefined, "audit", false],
  ] as const)("%s loaded for %s, now %s: reload %s", (key, loaded, current, reload) =>
    expect(reloadOnSchema(key, loaded, current)).toBe(reload),
  );

  it("takes the newest committed ddl change only", () => {
    expect(lastCommittedDdl([])).toBeNull();
    expect(
      lastCommittedDdl([
        { id: "1", type: "ddl", status: "committed" },
        { id: "2", type: "ddl", status: "pending" },
        { id: "3", type: "update", status: "committed" },
      ]),
    ).toBe("1");
  });
});

describe("lookup keys", () => {
  it.each([
    ["function", { name: "f", argument_types: ["text"] }, { argumentTypes: ["text"] }],
    ["procedure", { name: "p", argument_types: [] }, { argumentTypes: [] }],
    ["trigger", { name: "audit", table_name: "orders" }, { table: "orders" }],
    ["constraint", { name: "c", table: "t" }, { table: "t" }],
    ["sequence", { name: "s", table: "t" }, {}],
  ])("a %s %j is told apart by %j", (kind, item, keys) => expect(objectLookupKeys(kind, item)).toEqual(keys));
});
