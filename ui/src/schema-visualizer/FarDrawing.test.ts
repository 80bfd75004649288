import { describe, expect, it } from "vitest";
import { buildDiagram, placeNodes } from "./diagramModel";
import { farLineSegments } from "./FarDrawing";
import { column, fk, graphOf, pk, tableNode } from "../test/schemaGraphs";

describe("the far drawing's lines", () => {
  it("run straight from each key row's point on the right to the referenced key's on the left, where the boxes are", () => {
    const users = tableNode("users", [pk(), column("name", { data_type: "text" })]);
    const orders = tableNode("orders", [pk(), column("note", { data_type: "text" }), fk("user_id", "public", "users")]);
    const diagram = buildDiagram(graphOf([users, orders]));
    const nodes = placeNodes(diagram.nodes, new Float64Array([0, 0, 500, 100]));
    // orders.user_id is its third row, users.id the first: row middles at 33 + 28 * index + 14.
    expect(farLineSegments(new Map(nodes.map((node) => [node.id, node])), diagram.edges)).toEqual([740, 203, 0, 47]);
  });
});
