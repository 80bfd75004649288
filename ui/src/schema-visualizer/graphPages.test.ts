import { describe, expect, it } from "vitest";
import type { SchemaGraph } from "../api/types";
import { generatedSchema } from "../test/schemaGraphs";
import { graphInPages, sortsAfter, type GraphPageFetch } from "./graphPages";

// The whole graph as the backend sends it: tables by name, each table's keys after it.
const generated = generatedSchema(25);
const tables = [...generated.tables].sort((a, b) => (a.name < b.name ? -1 : 1));
const whole: SchemaGraph = {
  tables,
  relationships: tables.flatMap((t) => generated.relationships.filter((r) => r.source_table === t.name)),
};

// Pages as the backend cuts them: the tables named after `after`, with their relationships.
function pagesOf(graph: SchemaGraph, asked: (string | null)[]): GraphPageFetch {
  return async (after, limit) => {
    asked.push(after);
    const page = graph.tables.filter((t) => after === null || t.name > after).slice(0, limit);
    const names = new Set(page.map((t) => t.name));
    return { tables: page, relationships: graph.relationships.filter((r) => names.has(r.source_table)) };
  };
}

describe("a graph taken in pages", () => {
  it.each([
    { limit: 1, pages: 26 },
    { limit: 5, pages: 6 },
    { limit: 7, pages: 4 },
    { limit: 25, pages: 2 },
    { limit: 1000, pages: 1 },
  ])("is the whole graph, in pages of $limit", async ({ limit, pages }) => {
    const asked: (string | null)[] = [];
    expect(await graphInPages(pagesOf(whole, asked), () => true, limit)).toEqual(whole);
    expect(asked).toHaveLength(pages);
    expect(asked[0]).toBeNull();
    if (pages > 1) expect(asked[1]).toBe(whole.tables[limit - 1]!.name);
  });

  it("asks for nothing more once it is no longer wanted", async () => {
    const asked: (string | null)[] = [];
    let left = 2;
    expect(await graphInPages(pagesOf(whole, asked), () => left-- > 0, 5)).toBeNull();
    expect(asked).toHaveLength(3);
  });

  it("fails at a page that does not move on, rather than asking for it forever", async () => {
    const asked: (string | null)[] = [];
    // A backend that ignores where a page starts.
    const stuck: GraphPageFetch = (_after, limit) => pagesOf(whole, asked)(null, limit);
    await expect(graphInPages(stuck, () => true, 5)).rejects.toBe(`The schema's tables after "${whole.tables[4]!.name}" came out of order`);
    expect(asked).toHaveLength(2);
  });

  it("passes a failed page on", async () => {
    const failing: GraphPageFetch = async (after) => {
      if (after !== null) throw "connection lost";
      return pagesOf(whole, [])(after, 5);
    };
    await expect(graphInPages(failing, () => true, 5)).rejects.toBe("connection lost");
  });
});

describe("names in the backend's order", () => {
  it.each([
    ["b", "a", true],
    ["a", "a", false],
    ["ab", "a", true],
    ["a", "ab", false],
    ["a", "Z", true],
    ["t10", "t2", false],
    // Beyond U+FFFF after U+FFFD, as in UTF-8, though its first UTF-16 unit is smaller.
    ["\u{1F600}", "\uFFFD", true],
    ["\uFFFD", "\u{1F600}", false],
    ["é", "z", true],
  ])("%s after %s: %s", (a, b, after) => {
    expect(sortsAfter(a, b)).toBe(after);
  });
});
