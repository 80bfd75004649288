import type { ELK, ElkNode } from "elkjs/lib/elk-api";
import type { LayoutInput, Positions } from "./layoutInput";
import { layeredLayout } from "./layeredLayout";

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

// The refined engine's cost grows with how far the keys reach and how they cross: past these
// sizes a dense schema could take minutes and gigabytes in it.
const REFINED_MOST_NODES = 200;
const REFINED_MOST_EDGES = 400;

/** Whether a graph is small enough for the refined engine; larger ones take the bounded one. */
export const refinedLayoutFits = (input: LayoutInput) =>
  input.nodes.length <= REFINED_MOST_NODES && input.edges.length <= REFINED_MOST_EDGES;

/** The diagram's layout: the refined engine (loaded only when it is used) or the bounded one. */
export async function layOut(input: LayoutInput, loadElk: () => Promise<ELK>): Promise<Positions> {
  return refinedLayoutFits(input) ? layoutWithElk(await loadElk(), input) : layeredLayout(input);
}
