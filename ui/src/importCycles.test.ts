import { posix, relative, resolve, sep } from "node:path";
import { describe, expect, it } from "vitest";
import { importCycles, importGraph } from "../test/importGraph";

// No file of src/ reaches itself through its imports, type-only imports included: a cycle makes
// the order modules start in depend on which one is loaded first, and ties files together that
// should be read and changed one at a time.
const SRC = resolve(__dirname);
const named = (path: string) => relative(SRC, path).split(sep).join(posix.sep);

describe("imports between the interface's files", () => {
  it("finds every cycle of a graph, each once", () => {
    const graph = new Map<string, string[]>([
      ["a", ["b"]],
      ["b", ["c", "d"]],
      ["c", ["a"]],
      ["d", ["e"]],
      ["e", ["d"]],
      ["f", ["f"]],
      ["g", ["a"]],
    ]);
    expect(importCycles(graph)).toEqual(
      expect.arrayContaining([
        ["a", "b", "c", "a"],
        ["d", "e", "d"],
        ["f", "f"],
      ]),
    );
    expect(importCycles(graph)).toHaveLength(3);
    expect(importCycles(new Map([["a", ["b"]], ["b", []]]))).toEqual([]);
  });

  it("reads the imports of src/, type-only and dynamic ones included", () => {
    // A pattern that no longer matches would make the next case pass on nothing.
    const graph = importGraph(SRC);
    const imports = (file: string) => (graph.get(resolve(SRC, file)) ?? []).map(named);
    expect(imports("db-viewer/DbViewer.tsx")).toContain("stores/tabStore.ts");
    expect(imports("query-editor/QueryTab.tsx")).toContain("data-grid/model/gridExports.ts"); // import type
    expect(imports("data-grid/TableWorkspace.tsx")).toContain("data-grid/FormTabView.tsx"); // import()
  });

  it("has no import cycle", () => {
    const cycles = importCycles(importGraph(SRC)).map((cycle) => cycle.map(named).join(" -> "));
    expect(cycles).toEqual([]);
  });
});
