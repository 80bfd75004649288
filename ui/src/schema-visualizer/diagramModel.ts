import { Position, type NodeHandle } from "@xyflow/react";
import type { GraphColumn, SchemaGraph, TableNode } from "../api/types";
import { marksOf, type Marks } from "./cardinality";
import type { Rect } from "./farView";
import { LayoutPacker, type PackedLayout, type PackedPlaces } from "./layoutMessage";
import { inSlices, performanceNow, type Clock, type Pause } from "./slices";

export const NODE_WIDTH = 240;
/** Below this zoom no row can be read: boxes and lines are drawn plain. */
export const FAR_ZOOM = 0.4;
const HEADER_HEIGHT = 32;
const ROW_HEIGHT = 28;
const BOTTOM_PADDING = 4;
// The box's own border, the line naming the columns a collapsed box hides, a connection point.
const BORDER = 1;
const MORE_LINE_HEIGHT = 17;
const HANDLE_SIZE = 6;

/** Every column counts, whether the box is collapsed or not: the layout is done once. */
export function nodeHeight(table: TableNode): number {
  return HEADER_HEIGHT + ROW_HEIGHT * table.columns.length + BOTTOM_PADDING;
}

export interface TableNodeData extends Record<string, unknown> {
  table: TableNode;
  collapsed: boolean;
}

export interface RelationEdgeData extends Record<string, unknown> {
  cardinality: string;
  marks: Marks;
}

export interface DiagramNode {
  id: string;
  type: "table";
  position: { x: number; y: number };
  data: TableNodeData;
  // Known before the box is drawn, so that a box out of view is never drawn just to be
  // measured, and the lines to it still end at its rows.
  initialWidth: number;
  initialHeight: number;
  handles: NodeHandle[];
  /** Set by the flow while the box is picked. */
  selected?: boolean;
}

export interface DiagramEdge {
  id: string;
  type: "relation";
  source: string;
  target: string;
  sourceHandle: string;
  targetHandle: string;
  label: string;
  data: RelationEdgeData;
}

// Connection points: a foreign-key row has one on the right, a primary-key row one on the left.
export const sourceHandleId = (column: string) => `${column}:fk`;
export const targetHandleId = (column: string) => `${column}:pk`;

export const edgeId = (sourceTable: string, sourceColumn: string, targetTable: string, targetColumn: string) =>
  `${sourceTable}.${sourceColumn}->${targetTable}.${targetColumn}`;

export interface Diagram {
  nodes: DiagramNode[];
  edges: DiagramEdge[];
  /** The boxes in the order of `nodes`. */
  layout: PackedLayout;
}

/** The index in the graph's tables of the table a column refers to. */
function referencedIndex(column: GraphColumn, graph: SchemaGraph, byName: Map<string, number>): number | undefined {
  if (!column.fk_ref) return undefined;
  const [schema, table] = column.fk_ref;
  const index = byName.get(table);
  // A key into another schema has no box here and so draws nothing.
  return index !== undefined && graph.tables[index]!.schema === schema ? index : undefined;
}

// Builds the diagram a table at a time, yielding after each, and its lookups an entry at a
// time: a large schema is built in slices between which the window paints. The lookups of
// 50,000 tables and their keys, made at once, held the window for 150 ms.
function* diagramSteps(graph: SchemaGraph, diagram: Diagram): Generator<void, void, void> {
  const byName = new Map<string, number>();
  for (const [index, table] of graph.tables.entries()) {
    byName.set(table.name, index);
    yield;
  }
  const labels = new Map<string, string>();
  for (const r of graph.relationships) {
    labels.set(edgeId(r.source_table, r.source_column, r.target_table, r.target_column), r.cardinality);
    yield;
  }
  const layout = new LayoutPacker(graph.tables.length);
  const linked = new Set<string>();
  for (const table of graph.tables) {
    diagram.nodes.push({
      id: table.name,
      type: "table",
      position: { x: 0, y: 0 },
      data: { table, collapsed: false },
      ...boxShape(table, false),
    });
    const index = layout.box(table.name, NODE_WIDTH, nodeHeight(table));
    for (const column of table.columns) {
      const targetIndex = referencedIndex(column, graph, byName);
      if (targetIndex === undefined) continue;
      const target = graph.tables[targetIndex]!;
      const [, , targetColumnName] = column.fk_ref!;
      const pair = `${index}:${targetIndex}`;
      if (!linked.has(pair)) {
        linked.add(pair);
        layout.link(index, targetIndex);
      }
      // Only a primary-key column has a point to attach to; a key to another unique column is left out.
      const targetColumn = target.columns.find((c) => c.name === targetColumnName);
      if (!targetColumn?.is_pk) continue;
      const id = edgeId(table.name, column.name, target.name, targetColumnName);
      const cardinality = labels.get(id) ?? "1:N";
      diagram.edges.push({
        id,
        type: "relation",
        source: table.name,
        target: target.name,
        sourceHandle: sourceHandleId(column.name),
        targetHandle: targetHandleId(targetColumnName),
        label: cardinality,
        data: { cardinality, marks: marksOf(cardinality) },
      });
    }
    yield;
  }
  diagram.layout = layout.packed();
}

const emptyDiagram = (): Diagram => ({ nodes: [], edges: [], layout: new LayoutPacker(0).packed() });

/** The diagram's boxes and lines for a schema graph, placed at the origin until laid out. */
export function buildDiagram(graph: SchemaGraph): Diagram {
  const diagram = emptyDiagram();
  for (const step of diagramSteps(graph, diagram)) void step;
  return diagram;
}

/**
 * The same diagram as buildDiagram's, built in slices of about SLICE_MS (by `now`) with
 * `pause` between them.
 */
export async function buildDiagramInSlices(graph: SchemaGraph, pause: Pause, now: Clock = performanceNow): Promise<Diagram> {
  const diagram = emptyDiagram();
  await inSlices(diagramSteps(graph, diagram), pause, now);
  return diagram;
}

// The `index`-th box where the layout put it; one it left out stays where it was.
function placed(node: DiagramNode, places: PackedPlaces, index: number): DiagramNode {
  const x = places[2 * index];
  const y = places[2 * index + 1];
  return x === undefined || y === undefined || Number.isNaN(x) || Number.isNaN(y) ? node : { ...node, position: { x, y } };
}

/** The boxes at their places, given in the boxes' order. */
export function placeNodes(nodes: DiagramNode[], places: PackedPlaces): DiagramNode[] {
  return nodes.map((node, index) => placed(node, places, index));
}

// The rectangle around all boxes, by their known sizes, for each array of boxes it was asked
// for: the view is fitted to it and the far drawing stands in for it, each a pass over every box.
const knownBounds = new WeakMap<readonly DiagramNode[], Rect>();

/** Grows `bounds` (from the first box, when null) to take in `node`. */
function withBox(bounds: Rect | null, { position: { x, y }, initialWidth, initialHeight }: DiagramNode): Rect {
  if (!bounds) return { x, y, width: initialWidth, height: initialHeight };
  const left = Math.min(bounds.x, x);
  const top = Math.min(bounds.y, y);
  const right = Math.max(bounds.x + bounds.width, x + initialWidth);
  const bottom = Math.max(bounds.y + bounds.height, y + initialHeight);
  return { x: left, y: top, width: right - left, height: bottom - top };
}

/** The rectangle the boxes cover, by their known sizes; all zero for none. */
export function diagramBounds(nodes: readonly DiagramNode[]): Rect {
  let bounds = knownBounds.get(nodes) ?? null;
  if (bounds) return bounds;
  for (const node of nodes) bounds = withBox(bounds, node);
  bounds ??= { x: 0, y: 0, width: 0, height: 0 };
  knownBounds.set(nodes, bounds);
  return bounds;
}

function* placingSteps(nodes: DiagramNode[], places: PackedPlaces, into: DiagramNode[]): Generator<void, void, void> {
  let bounds: Rect | null = null;
  for (const [index, node] of nodes.entries()) {
    const box = placed(node, places, index);
    into.push(box);
    bounds = withBox(bounds, box);
    yield;
  }
  if (bounds) knownBounds.set(into, bounds);
}

/**
 * The boxes placeNodes places, placed in slices as the diagram is built, and the rectangle they
 * cover taken on the way: 50,000 placed at once took the frame that then drew them past 200 ms.
 */
export async function placeNodesInSlices(
  nodes: DiagramNode[],
  places: PackedPlaces,
  pause: Pause,
  now: Clock = performanceNow,
): Promise<DiagramNode[]> {
  const into: DiagramNode[] = [];
  await inSlices(placingSteps(nodes, places, into), pause, now);
  return into;
}

/** The middle of the row of the `index`-th column a box lists, from the box's top. */
export const rowMiddle = (index: number) => BORDER + HEADER_HEIGHT + index * ROW_HEIGHT + ROW_HEIGHT / 2;

/** A box's size and connection points as it is drawn, collapsed or not. */
export function boxShape(table: TableNode, collapsed: boolean): Pick<DiagramNode, "initialWidth" | "initialHeight" | "handles"> {
  const { columns, hidden } = visibleColumns(table, collapsed);
  const handles: NodeHandle[] = [];
  columns.forEach((column, index) => {
    const y = rowMiddle(index) - HANDLE_SIZE / 2;
    const size = { width: HANDLE_SIZE, height: HANDLE_SIZE };
    if (column.is_pk) handles.push({ id: targetHandleId(column.name), type: "target", position: Position.Left, x: -HANDLE_SIZE / 2, y, ...size });
    if (column.is_fk) {
      handles.push({ id: sourceHandleId(column.name), type: "source", position: Position.Right, x: NODE_WIDTH - HANDLE_SIZE / 2, y, ...size });
    }
  });
  const height = HEADER_HEIGHT + ROW_HEIGHT * columns.length + (hidden > 0 ? MORE_LINE_HEIGHT : 0) + BOTTOM_PADDING;
  return { initialWidth: NODE_WIDTH, initialHeight: height + 2 * BORDER, handles };
}

/** The columns a collapsed box still lists, and how many it hides. */
export function visibleColumns(table: TableNode, collapsed: boolean): { columns: GraphColumn[]; hidden: number } {
  if (!collapsed) return { columns: table.columns, hidden: 0 };
  const columns = table.columns.filter((c) => c.is_pk || c.is_fk || c.is_unique);
  return { columns, hidden: table.columns.length - columns.length };
}
