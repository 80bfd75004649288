import { posix, relative, resolve, sep } from "node:path";
import { describe, expect, it } from "vitest";
import { relativeImports, sourceFiles } from "../test/importGraph";

// The folders of src/ in layers. Below the views, in order: each may import only those before
// it. The hosts put views together (the root and the database workspace). Test support may
// import anything, and only tests import it. Every other folder is a view: it imports what lies
// below the views, never another view or a host, so that a view can be changed on its own.
const BELOW_VIEWS = [
  "shell",
  "api",
  "engines",
  "stores",
  "widgets",
  "styles",
  "sql-completion",
  "sql-editor",
  "workspace",
  "forms",
] as const;
const HOSTS = ["frame", "db-viewer"];
const TEST_SUPPORT = "test";

// The workspace's tab area draws the view of each tab: a table's grid, an object's panel, a form.
const TAB_AREA = ["data-grid/TableWorkspace.tsx", "data-grid/FormTabView.tsx"];
const TAB_VIEWS = new Set(["object-forms", "table-form", "objects-view"]);

// Crossings between older folders that are still to be taken apart, as "from -> to". The list
// only shrinks: a crossing listed here that no file makes any more fails until it is taken off.
const STILL_CROSSING = new Set<string>([
  "client-export -> data-grid",
  "data-grid -> client-export",
  "data-grid -> export-dialog",
  "data-grid -> pending-changes",
  "data-grid -> query-editor",
  "export-dialog -> data-grid",
  "home -> frame",
  "pending-changes -> frame",
  "query-editor -> data-grid",
  "query-editor -> export-dialog",
  "query-editor -> pending-changes",
  "query-editor -> queries",
  "schema-visualizer -> data-grid",
  "schema-visualizer -> frame",
  "settings -> frame",
  "styles -> connection-form",
  "styles -> frame",
  "styles -> settings",
  "widgets -> client-export",
]);

const SRC = resolve(__dirname);

const topFolder = (path: string) => relative(SRC, path).split(sep)[0]!;
const isTest = (path: string) => /\.test\.tsx?$/.test(path);

interface Crossing {
  file: string;
  from: string;
  to: string;
}

/** Every import of a file in one folder of src/ from another folder of src/. */
function crossings(): Crossing[] {
  const found: Crossing[] = [];
  for (const path of sourceFiles(SRC)) {
    const from = topFolder(path);
    if (from === relative(SRC, path)) continue; // the entry and this test, at the top
    for (const target of relativeImports(path)) {
      if (relative(SRC, target).startsWith("..")) continue;
      const to = topFolder(target);
      if (to !== from) found.push({ file: relative(SRC, path).split(sep).join(posix.sep), from, to });
    }
  }
  return found;
}

const below = BELOW_VIEWS as readonly string[];
const isView = (folder: string) => !below.includes(folder) && !HOSTS.includes(folder) && folder !== TEST_SUPPORT;

/** Why an import breaks the order, or null when it keeps it. */
function fault({ file, from, to }: Crossing): string | null {
  if (to === TEST_SUPPORT) return isTest(file) ? null : "only tests import the test support";
  if (from === TEST_SUPPORT || HOSTS.includes(from)) return null;
  if (below.includes(from)) {
    return below.includes(to) && below.indexOf(to) < below.indexOf(from) ? null : `${from} lies below ${to}`;
  }
  if (TAB_AREA.includes(file) && TAB_VIEWS.has(to)) return null;
  if (below.includes(to)) return null;
  return isView(to) ? "a view imports another view" : "a view imports a host";
}

describe("the order of the interface's folders", () => {
  const all = crossings();

  it("finds the imports between folders", () => {
    // A pattern that no longer matches would make every other case pass on nothing.
    expect(all.some((c) => c.file === "db-viewer/DbViewer.tsx" && c.to === "stores")).toBe(true);
    expect(all.some((c) => c.file === "data-grid/FormTabView.tsx" && c.to === "table-form")).toBe(true);
  });

  it("keeps every folder in its layer: no view imports another view", () => {
    const faults = all
      .filter((c) => !STILL_CROSSING.has(`${c.from} -> ${c.to}`))
      .map((c) => ({ crossing: c, why: fault(c) }))
      .filter((f) => f.why !== null)
      .map(({ crossing, why }) => `${crossing.file} imports ${crossing.to}: ${why}`);
    expect(faults).toEqual([]);
  });

  it("lists only crossings that are still made", () => {
    const made = new Set(all.filter((c) => fault(c) !== null).map((c) => `${c.from} -> ${c.to}`));
    expect([...STILL_CROSSING].filter((pair) => !made.has(pair))).toEqual([]);
  });
});
