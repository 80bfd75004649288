import type { ELK, ElkNode } from "elkjs/lib/elk-api";
import type { LayoutInput, Positions } from "./diagramModel";

// Layered, top to bottom: 60 between boxes of a layer, 100 between layers, 40 around.
export const ELK_OPTIONS: Record<string, string> = {
  "elk.algorithm": "layered",
  "elk.direction": "DOWN",
  "elk.spacing.nodeNode": "60",
  "elk.layered.spacing.nodeNodeBetweenLayers": "100",
  "elk.padding": "[top=40,left=40,bottom=40,right=40]",
};

export function toElkGraph(input: LayoutInput): ElkNode {
  return {
    id: "root",
    layoutOptions: ELK_OPTIONS,
    children: input.nodes.map((node) => ({ id: node.id, width: node.width, height: node.height })),
    edges: input.edges.map((edge) => ({ id: edge.id, sources: [edge.source], targets: [edge.target] })),
  };
}

/** ELK gives each box's top-left corner, which is what the canvas places. */
export async function layoutWithElk(elk: ELK, input: LayoutInput): Promise<Positions> {
  const laid = await elk.layout(toElkGraph(input));
  const positions: Positions = {};
  for (const child of laid.children ?? []) positions[child.id] = { x: child.x ?? 0, y: child.y ?? 0 };
  return positions;
}
