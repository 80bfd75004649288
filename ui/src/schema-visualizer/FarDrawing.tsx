import { useStore, ViewportPortal } from "@xyflow/react";
import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { EDGE_COLOR, SELECTED_COLOR } from "./cardinality";
import { FAR_ZOOM, type DiagramEdge, type DiagramNode } from "./diagramModel";
import { diagramStore } from "./diagramStore";
import { boxesInView, FAR_TITLE_ZOOM, nextShown, paneCanvasPlacement, viewOf } from "./farView";

/**
 * Far out, where no row, mark or label could be read and a whole large schema may be in view,
 * the diagram is one plain drawing of boxes and lines rather than thousands of flow elements.
 */
export function useFarDrawing(): boolean {
  const zoomedOut = useStore((state) => state.transform[2] < FAR_ZOOM);
  const drawingAll = diagramStore((state) => state.drawingAll);
  return zoomedOut && !drawingAll;
}

/** Straight lines between the connection points, in the diagram's own coordinates. */
export function farLinesPath(nodes: readonly DiagramNode[], edges: readonly DiagramEdge[]): string {
  const byId = new Map(nodes.map((node) => [node.id, node]));
  const point = (nodeId: string, handleId: string) => {
    const node = byId.get(nodeId);
    const handle = node?.handles.find((h) => h.id === handleId);
    if (!node || !handle) return null;
    return `${node.position.x + handle.x + (handle.width ?? 0) / 2} ${node.position.y + handle.y + (handle.height ?? 0) / 2}`;
  };
  const parts: string[] = [];
  for (const edge of edges) {
    const from = point(edge.source, edge.sourceHandle);
    const to = point(edge.target, edge.targetHandle);
    if (from && to) parts.push(`M${from}L${to}`);
  }
  return parts.join("");
}

// Where a box's title sits, as in a box drawn near.
const TITLE_X = 10;
const TITLE_Y = 20;

/**
 * The boxes, drawn a few at a time over the first frames of a new diagram: a thousand drawn
 * at once held the window for hundreds of milliseconds.
 */
function useShownBoxes(nodes: DiagramNode[], edges: DiagramEdge[]): number {
  // Only a new diagram has new edges; one whose boxes merely move keeps what it has drawn.
  const [shown, setShown] = useState({ edges, count: nextShown(0, nodes.length) });
  const count = shown.edges === edges ? Math.min(shown.count, nodes.length) : nextShown(0, nodes.length);
  useEffect(() => {
    if (count >= nodes.length) return;
    const frame = requestAnimationFrame(() => setShown({ edges, count: nextShown(count, nodes.length) }));
    return () => cancelAnimationFrame(frame);
  }, [count, nodes.length, edges]);
  return count;
}

const FarBoxes = memo(function FarBoxes({ nodes, edges }: { nodes: DiagramNode[]; edges: DiagramEdge[] }) {
  const shown = useShownBoxes(nodes, edges);
  return nodes.slice(0, shown).map((node) => (
    <g
      key={node.id}
      className={node.selected ? "diagram-far__box diagram-far__box--selected" : "diagram-far__box"}
      data-table={node.data.table.name}
      transform={`translate(${node.position.x} ${node.position.y})`}
    >
      <rect width={node.initialWidth} height={node.initialHeight} rx={6} />
    </g>
  ));
});

// Laying out a title is the dearest part of the drawing: only those of boxes in view, and only
// where they can be read.
const FarTitles = memo(function FarTitles({ nodes }: { nodes: DiagramNode[] }) {
  const transform = useStore((state) => state.transform);
  const width = useStore((state) => state.width);
  const height = useStore((state) => state.height);
  if (transform[2] < FAR_TITLE_ZOOM) return null;
  return (
    <g className="diagram-far__titles">
      {boxesInView(nodes, viewOf(transform, width, height)).map((node) => (
        <text key={node.id} x={node.position.x + TITLE_X} y={node.position.y + TITLE_Y}>
          {`${node.data.table.schema}.${node.data.table.name}`}
        </text>
      ))}
    </g>
  );
});

// One canvas as large as the pane, drawn again as the view moves: thousands of lines as one
// vector path cost a long paint on every frame that touched the drawing.
function FarLines({ path, selected }: { path: string; selected: string }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const transform = useStore((state) => state.transform);
  const width = useStore((state) => state.width);
  const height = useStore((state) => state.height);
  const drawable = typeof Path2D !== "undefined";
  const lines = useMemo(() => (drawable ? new Path2D(path) : null), [drawable, path]);
  const chosen = useMemo(() => (drawable && selected ? new Path2D(selected) : null), [drawable, selected]);
  const placement = paneCanvasPlacement(transform, width, height, window.devicePixelRatio || 1);
  useLayoutEffect(() => {
    const context = lines ? canvas.current?.getContext("2d") : null;
    if (!context || !lines) return;
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.clearRect(0, 0, placement.bitmap.width, placement.bitmap.height);
    context.setTransform(...placement.drawing);
    context.globalAlpha = chosen ? 0.15 : 1;
    context.strokeStyle = EDGE_COLOR;
    context.lineWidth = placement.lineWidth;
    context.stroke(lines);
    if (chosen) {
      context.globalAlpha = 1;
      context.strokeStyle = SELECTED_COLOR;
      context.lineWidth = 2.5 * placement.lineWidth;
      context.stroke(chosen);
    }
  });
  return (
    <canvas
      ref={canvas}
      className="diagram-far__lines"
      width={placement.bitmap.width}
      height={placement.bitmap.height}
      style={placement.style}
      aria-hidden="true"
    />
  );
}

export interface FarDrawingProps {
  nodes: DiagramNode[];
  edges: DiagramEdge[];
  selectedEdgeId: string | null;
}

/** The boxes over the lines; a selected line stands out and the others fade. */
export const FarDrawing = memo(function FarDrawing({ nodes, edges, selectedEdgeId }: FarDrawingProps) {
  const path = useMemo(() => farLinesPath(nodes, edges), [nodes, edges]);
  const selected = useMemo(
    () => (selectedEdgeId === null ? "" : farLinesPath(nodes, edges.filter((edge) => edge.id === selectedEdgeId))),
    [nodes, edges, selectedEdgeId],
  );
  return (
    <ViewportPortal>
      <FarLines path={path} selected={selected} />
      <svg className="diagram-far" width={1} height={1} aria-hidden="true">
        <FarBoxes nodes={nodes} edges={edges} />
        <FarTitles nodes={nodes} />
      </svg>
    </ViewportPortal>
  );
});
