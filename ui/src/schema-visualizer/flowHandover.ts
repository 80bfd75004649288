import type { Node } from "@xyflow/react";
import { diagramBounds, type DiagramEdge, type DiagramNode } from "./diagramModel";

/** Where the view stands toward the diagram shown. */
export interface ViewState {
  /** The view has been fitted to the diagram now shown. */
  fitted: boolean;
  /** So far out that the far drawing stands for the diagram. */
  far: boolean;
}

/** The one box the flow holds far out: hidden, never drawn, as large as the whole diagram. */
export const STAND_IN_ID = "\u0000diagram";

/**
 * The boxes the flow library is handed: none until the view fits the diagram; far out, where
 * the far drawing draws every box, only a hidden stand-in covering them all, so that the
 * flow's own fitting still finds the diagram. Handed a large schema's boxes, even hidden, the
 * flow took tens of milliseconds to take them in, on the frame that first showed the diagram.
 */
export function flowNodes(nodes: DiagramNode[], { fitted, far }: ViewState): Node[] {
  if (!fitted || nodes.length === 0) return [];
  if (!far) return nodes;
  const { x, y, width, height } = diagramBounds(nodes);
  return [{ id: STAND_IN_ID, position: { x, y }, data: {}, hidden: true, width, height, selectable: false }];
}

/** The lines the flow is handed, on the same terms; the selected one is drawn over the others. */
export function flowEdges(edges: DiagramEdge[], selectedEdgeId: string | null, { fitted, far }: ViewState) {
  if (!fitted || far) return [];
  return edges.map((edge) => (edge.id === selectedEdgeId ? { ...edge, zIndex: 1 } : edge));
}

/** The boxes with none picked; the same array when none was. */
export function withoutPicked(nodes: DiagramNode[]): DiagramNode[] {
  return nodes.some((node) => node.selected) ? nodes.map((node) => (node.selected ? { ...node, selected: false } : node)) : nodes;
}
