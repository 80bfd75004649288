import type { Node } from "@xyflow/react";
import { diagramBounds, type DiagramEdge, type DiagramNode } from "./diagramModel";
import type { Rect } from "./farView";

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
  return far ? [standIn(nodes)] : nodes;
}

function standIn(nodes: readonly DiagramNode[]): Node {
  const { x, y, width, height } = diagramBounds(nodes);
  return { id: STAND_IN_ID, position: { x, y }, data: {}, hidden: true, width, height, selectable: false };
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

/**
 * Above this many boxes, near, the flow is handed only the boxes about the view: handed the
 * 50,000 boxes and 100,000 lines of a large schema, it took minutes and gigabytes to take them
 * in and draw its overview of them.
 */
export const FLOW_ALL_MOST = 1000;

/**
 * The part of the diagram whose boxes the flow is handed near: the view and half of it again on
 * each side, so that the view moves a good way before anything new is handed.
 */
export const handedArea = (view: Rect): Rect => ({
  x: view.x - view.width / 2,
  y: view.y - view.height / 2,
  width: 2 * view.width,
  height: 2 * view.height,
});

/** Whether `inner` lies wholly inside `outer`, edges included. */
export const holds = (outer: Rect, inner: Rect) =>
  inner.x >= outer.x &&
  inner.y >= outer.y &&
  inner.x + inner.width <= outer.x + outer.width &&
  inner.y + inner.height <= outer.y + outer.height;

/** Where the boxes of a diagram are filed, and the lines of each box. */
export interface NearLookup {
  /** Where the box of that name is in the diagram's order of boxes. */
  placeOf(id: string): number | undefined;
  linesOf(id: string): readonly DiagramEdge[] | undefined;
}

/**
 * What the flow is handed near in a large diagram: the boxes at `places` (in the diagram's
 * order), the boxes at the other ends of their lines, so that those lines are drawn too, and the
 * hidden stand-in for the whole diagram; the selected line over the others. The places may be
 * those of boxes since moved: a box is taken only where the diagram still has it.
 */
export function nearHandover(
  nodes: DiagramNode[],
  places: readonly number[],
  lookup: NearLookup,
  selectedEdgeId: string | null,
): { nodes: Node[]; edges: ReturnType<typeof flowEdges> } {
  const boxes = new Map<string, DiagramNode>();
  const lines = new Map<string, DiagramEdge>();
  const take = (place: number | undefined, id?: string) => {
    const node = place === undefined ? undefined : nodes[place];
    if (!node || (id !== undefined && node.id !== id)) return undefined;
    boxes.set(node.id, node);
    return node;
  };
  for (const place of places) {
    const node = take(place);
    if (!node) continue;
    for (const line of lookup.linesOf(node.id) ?? []) {
      const other = line.source === node.id ? line.target : line.source;
      if (boxes.has(other) || take(lookup.placeOf(other), other)) lines.set(line.id, line);
    }
  }
  const handed: Node[] = [...boxes.values()];
  if (nodes.length > 0) handed.push(standIn(nodes));
  return { nodes: handed, edges: flowEdges([...lines.values()], selectedEdgeId, { fitted: true, far: false }) };
}

/** Files each line under both its boxes, a line a step, into `byBox`. */
export function* fileLinesByBox(edges: readonly DiagramEdge[], byBox: Map<string, DiagramEdge[]>): Generator<void, void, void> {
  const file = (id: string, edge: DiagramEdge) => {
    const filed = byBox.get(id);
    if (filed) filed.push(edge);
    else byBox.set(id, [edge]);
  };
  for (const edge of edges) {
    file(edge.source, edge);
    if (edge.target !== edge.source) file(edge.target, edge);
    yield;
  }
}
