import { describe, expect, it } from "vitest";
import { buildDiagram, placeNodes } from "./diagramModel";
import { flowEdges, flowNodes, STAND_IN_ID, withoutPicked } from "./flowHandover";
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
