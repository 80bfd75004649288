import { describe, expect, it } from "vitest";
import { buildDiagram, placeNodes } from "./diagramModel";
import {
  fileLinesByBox,
  flowEdges,
  flowNodes,
  handedArea,
  holds,
  nearHandover,
  STAND_IN_ID,
  withoutPicked,
  type NearLookup,
} from "./flowHandover";
import { fk, graphOf, pk, tableNode } from "../test/schemaGraphs";

const diagram = buildDiagram(graphOf([tableNode("users", [pk()]), tableNode("orders", [pk(), fk("user_id", "public", "users")])]));
const nodes = placeNodes(diagram.nodes, new Float64Array([0, 0, 500, 100]));
const [edge] = diagram.edges;

describe("what the flow is handed", () => {
  it.each([
    ["before the view fits the diagram", { fitted: false, far: false }],
    ["before the view fits it, far out", { fitted: false, far: true }],
  ])("is nothing %s", (_case, view) => {
    expect([flowNodes(nodes, view), flowEdges(diagram.edges, null, view)]).toEqual([[], []]);
  });

  it("is every box and line near, the selected line over the others", () => {
    const view = { fitted: true, far: false };
    expect(flowNodes(nodes, view)).toBe(nodes);
    expect(flowEdges(diagram.edges, edge!.id, view)).toEqual([{ ...edge, zIndex: 1 }]);
    expect(flowEdges(diagram.edges, null, view)).toEqual(diagram.edges);
  });

  it("is far out one hidden box over the whole diagram, and no line", () => {
    const view = { fitted: true, far: true };
    const [standIn, ...others] = flowNodes(nodes, view);
    expect(others).toEqual([]);
    expect(standIn).toMatchObject({ id: STAND_IN_ID, hidden: true, selectable: false, position: { x: 0, y: 0 } });
    expect([standIn!.width, standIn!.height]).toEqual([500 + nodes[1]!.initialWidth, 100 + nodes[1]!.initialHeight]);
    expect(flowEdges(diagram.edges, edge!.id, view)).toEqual([]);
  });

  it("is nothing for an empty diagram, far out or not", () => {
    expect(flowNodes([], { fitted: true, far: true })).toEqual([]);
  });
});

describe("unpicking the boxes", () => {
  it("unpicks those picked and keeps the others as they are", () => {
    const picked = [{ ...nodes[0]!, selected: true }, nodes[1]!];
    const unpicked = withoutPicked(picked);
    expect(unpicked.map((node) => node.selected ?? false)).toEqual([false, false]);
    expect(unpicked[1]).toBe(nodes[1]);
  });

  it("keeps the same boxes when none is picked", () => {
    expect(withoutPicked(nodes)).toBe(nodes);
  });
});

describe("what the flow is handed near in a large diagram", () => {
  // A chain a -> b -> c -> d, each box a key to the one before; one more box, e, with no line.
  const chain = buildDiagram(
    graphOf([
      tableNode("a", [pk()]),
      tableNode("b", [pk(), fk("a_id", "public", "a")]),
      tableNode("c", [pk(), fk("b_id", "public", "b")]),
      tableNode("d", [pk(), fk("c_id", "public", "c")]),
      tableNode("e", [pk()]),
    ]),
  );
  const boxes = placeNodes(chain.nodes, new Float64Array([0, 0, 1000, 0, 2000, 0, 3000, 0, 4000, 0]));
  const byBox = new Map<string, (typeof chain.edges)[number][]>();
  for (const step of fileLinesByBox(chain.edges, byBox)) void step;
  const lookup: NearLookup = { placeOf: (id) => boxes.findIndex((box) => box.id === id), linesOf: (id) => byBox.get(id) };
  const ids = (handed: { id: string }[]) => handed.map((node) => node.id);

  it("files each line under both its boxes", () => {
    expect(Object.fromEntries([...byBox].map(([id, lines]) => [id, lines.map((line) => line.id)]))).toEqual({
      a: ["b.a_id->a.id"],
      b: ["b.a_id->a.id", "c.b_id->b.id"],
      c: ["c.b_id->b.id", "d.c_id->c.id"],
      d: ["d.c_id->c.id"],
    });
  });

  it.each([
    ["one box with lines both ways: it, both neighbours, both lines", [2], ["c", "b", "d"], ["c.b_id->b.id", "d.c_id->c.id"]],
    ["two neighbours: each line once", [1, 2], ["b", "a", "c", "d"], ["b.a_id->a.id", "c.b_id->b.id", "d.c_id->c.id"]],
    ["a box with no line: it alone", [4], ["e"], []],
    ["nothing in the area: no box", [], [], []],
  ])("is, for %s, with the hidden stand-in", (_case, places, handedIds, lineIds) => {
    const handed = nearHandover(boxes, places, lookup, null);
    expect(ids(handed.nodes)).toEqual([...handedIds, STAND_IN_ID]);
    expect(handed.nodes.at(-1)).toMatchObject({ hidden: true, selectable: false, width: 4000 + 240 });
    expect(ids(handed.edges)).toEqual(lineIds);
  });

  it("hands the boxes the diagram has now, and draws the selected line over the others", () => {
    const moved = boxes.map((box) => (box.id === "b" ? { ...box, position: { x: 5, y: 5 } } : box));
    const handed = nearHandover(moved, [2], lookup, "c.b_id->b.id");
    expect(handed.nodes.find((node) => node.id === "b")).toBe(moved[1]);
    expect(handed.edges.map((edge) => ("zIndex" in edge ? edge.zIndex : 0))).toEqual([1, 0]);
  });

  it("leaves out the other ends of lines that the diagram no longer has where they were filed", () => {
    // a is gone, and the others are one place earlier than filed: only b itself, at its new place.
    const withoutA = boxes.slice(1);
    expect(ids(nearHandover(withoutA, [0], lookup, null).nodes)).toEqual(["b", STAND_IN_ID]);
  });

  it("covers the view and half of it again each side, and holds a view inside it only", () => {
    const view = { x: 100, y: 50, width: 800, height: 600 };
    const area = handedArea(view);
    expect(area).toEqual({ x: -300, y: -250, width: 1600, height: 1200 });
    expect(holds(area, view)).toBe(true);
    expect(holds(area, { ...view, x: 500 })).toBe(true);
    expect(holds(area, { ...view, x: 501 })).toBe(false);
    expect(holds(area, { ...view, width: 1700 })).toBe(false);
  });
});
