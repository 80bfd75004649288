import { describe, expect, it } from "vitest";
import { marksOf } from "./cardinality";
import { buildDiagram, buildDiagramInSlices, diagramBounds, nodeHeight, placeNodes, placeNodesInSlices, visibleColumns } from "./diagramModel";
import { markPath } from "./endMarks";
import { unpackLayout } from "./layoutMessage";
import { SLICE_MS } from "./slices";
import { column, fk, graphOf, pk, tableNode } from "../test/schemaGraphs";

const users = tableNode("users", [pk(), column("name", { data_type: "text" })]);
const orders = tableNode("orders", [pk(), fk("user_id", "public", "users")]);

describe("end marks by cardinality", () => {
  it.each([
    ["1:1", "one", "one"],
    ["0..1:0..1", "one", "one"],
    ["1:N", "many", "one"],
    ["0..N", "many", "one"],
    ["N:M", "many", "many"],
    ["2:3", "none", "none"],
    ["toString", "none", "none"],
  ])("%s", (label, start, end) => {
    expect(marksOf(label)).toEqual({ start, end });
  });

  it("draws a bar across the line and a crow's foot opening at the box, 4 px out", () => {
    expect(markPath("one", 100, 50, 1)).toBe("M 104 40 L 104 60");
    expect(markPath("many", 100, 50, -1)).toBe("M 96 44 L 86 50 M 96 50 L 86 50 M 96 56 L 86 50");
    expect(markPath("none", 100, 50, 1)).toBe("");
  });
});

describe("buildDiagram", () => {
  it("draws orders.user_id to users.id as one 1:N edge, foreign-key row to primary-key row", () => {
    const { nodes, edges, layout } = buildDiagram(graphOf([orders, users]));
    expect(nodes.map((n) => n.id)).toEqual(["orders", "users"]);
    expect(edges).toEqual([
      expect.objectContaining({
        id: "orders.user_id->users.id",
        source: "orders",
        target: "users",
        sourceHandle: "user_id:fk",
        targetHandle: "id:pk",
        label: "1:N",
        data: { cardinality: "1:N", marks: { start: "many", end: "one" } },
      }),
    ]);
    expect(unpackLayout(layout).nodes).toEqual([
      { id: "orders", width: 240, height: 32 + 28 * 2 + 4 },
      { id: "users", width: 240, height: 32 + 28 * 2 + 4 },
    ]);
  });

  it("a junction table draws two N:M edges", () => {
    const posts = tableNode("posts", [pk()]);
    const tags = tableNode("tags", [pk()]);
    const postTags = tableNode("post_tags", [
      fk("post_id", "public", "posts", "id", { is_pk: true }),
      fk("tag_id", "public", "tags", "id", { is_pk: true }),
    ]);
    const { edges } = buildDiagram(graphOf([postTags, posts, tags], (t) => (t.name === "post_tags" ? "N:M" : "1:N")));
    expect(edges.map((e) => [e.id, e.data.cardinality, e.data.marks])).toEqual([
      ["post_tags.post_id->posts.id", "N:M", { start: "many", end: "many" }],
      ["post_tags.tag_id->tags.id", "N:M", { start: "many", end: "many" }],
    ]);
  });

  it.each([
    ["a key into another schema", fk("owner", "audit", "users")],
    ["a key to a unique column that is no primary key", fk("user_name", "public", "users", "name")],
  ])("%s draws no edge", (_case, key) => {
    const named = tableNode("users", [pk(), column("name", { is_unique: true })]);
    const { nodes, edges } = buildDiagram(graphOf([tableNode("orders", [pk(), key]), named]));
    expect(nodes).toHaveLength(2);
    expect(edges).toEqual([]);
  });

  it("several keys between two tables make one layout edge; a key without its relationship is 1:N", () => {
    const flights = tableNode("flights", [pk(), fk("origin", "public", "airports"), fk("destination", "public", "airports")]);
    const airports = tableNode("airports", [pk()]);
    const { edges, layout } = buildDiagram({ tables: [flights, airports], relationships: [] });
    expect(edges.map((e) => e.label)).toEqual(["1:N", "1:N"]);
    expect(unpackLayout(layout).edges).toEqual([{ id: "layout-0", source: "flights", target: "airports" }]);
  });
});

describe("box contents", () => {
  const wide = tableNode("orders", [pk(), fk("user_id", "public", "users"), column("code", { is_unique: true }), column("note"), column("total")]);

  it("is 32 + 28 per column + 4 high, all columns counted", () => {
    expect(nodeHeight(wide)).toBe(32 + 28 * 5 + 4);
  });

  it("collapsed, lists only key and unique columns and counts the rest", () => {
    expect(visibleColumns(wide, false)).toEqual({ columns: wide.columns, hidden: 0 });
    const collapsed = visibleColumns(wide, true);
    expect([collapsed.columns.map((c) => c.name), collapsed.hidden]).toEqual([["id", "user_id", "code"], 2]);
  });
});

describe("buildDiagramInSlices", () => {
  const chain = Array.from({ length: 12 }, (_, i) =>
    tableNode(`t${i}`, i === 0 ? [pk()] : [pk(), fk("up_id", "public", `t${i - 1}`), fk("first_id", "public", "t0")]),
  );

  // A step: a table's entry in the lookup by name, a key's in the lookup of labels, a table's box.
  const steps = 12 + 22 + 12;

  it.each([
    ["a clock that never moves: no pause", 0, 0],
    ["each step taking half a slice: a pause every second step", SLICE_MS / 2, steps / 2],
    ["each step taking a whole slice: a pause after each", SLICE_MS, steps],
  ])("builds what buildDiagram builds, with %s", async (_case, stepMs, pauses) => {
    let clock = 0;
    let paused = 0;
    const now = () => (clock += stepMs);
    const built = await buildDiagramInSlices(graphOf(chain), async () => void paused++, now);
    expect(built).toEqual(buildDiagram(graphOf(chain)));
    expect(paused).toBe(pauses);
  });

  it.each([
    ["a clock that never moves: no pause", 0, 0],
    ["each box taking half a slice: a pause every second box", SLICE_MS / 2, 6],
    ["each box taking a whole slice: a pause after each", SLICE_MS, 12],
  ])("places the boxes placeNodes places, with %s", async (_case, boxMs, pauses) => {
    const { nodes } = buildDiagram(graphOf(chain));
    // One box the layout left out (NaN) keeps where it was.
    const places = new Float64Array([Number.NaN, Number.NaN, ...nodes.slice(1).flatMap((_node, i) => [10 * i, 5 * i])]);
    let clock = 0;
    let paused = 0;
    const placed = await placeNodesInSlices(nodes, places, async () => void paused++, () => (clock += boxMs));
    expect(placed).toEqual(placeNodes(nodes, places));
    expect(placed[3]!.position).toEqual({ x: 20, y: 10 });
    expect(placed[0]!.position).toEqual({ x: 0, y: 0 });
    expect(paused).toBe(pauses);
    // The rectangle taken while placing is the one a pass over the boxes finds: the last box
    // (three rows) is at 100, 50, the first (one row) at the origin.
    const bounds = { x: 0, y: 0, width: 100 + 240, height: 50 + 32 + 3 * 28 + 4 + 2 };
    expect([diagramBounds(placed), diagramBounds(placeNodes(nodes, places))]).toEqual([bounds, bounds]);
  });

  it("bounds no boxes with a rectangle of nothing at the origin", () => {
    expect(diagramBounds([])).toEqual({ x: 0, y: 0, width: 0, height: 0 });
  });
});
