import { useStore, ViewportPortal } from "@xyflow/react";
import { memo, useMemo } from "react";
import { EDGE_COLOR, SELECTED_COLOR } from "./cardinality";
import { FAR_ZOOM, type DiagramEdge, type DiagramNode } from "./diagramModel";
import { diagramStore } from "./diagramStore";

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

const FarBoxes = memo(function FarBoxes({ nodes }: { nodes: DiagramNode[] }) {
  return nodes.map((node) => {
    const { schema, name } = node.data.table;
    return (
      <g
        key={node.id}
        className={node.selected ? "diagram-far__box diagram-far__box--selected" : "diagram-far__box"}
        data-table={name}
        transform={`translate(${node.position.x} ${node.position.y})`}
      >
        <rect width={node.initialWidth} height={node.initialHeight} rx={6} />
        <text x={TITLE_X} y={TITLE_Y}>{`${schema}.${name}`}</text>
      </g>
    );
  });
});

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
      <svg className="diagram-far" width={1} height={1} aria-hidden="true">
        <path d={path} stroke={EDGE_COLOR} strokeWidth={1} fill="none" vectorEffect="non-scaling-stroke" opacity={selected ? 0.15 : 1} />
        {selected && <path d={selected} stroke={SELECTED_COLOR} strokeWidth={2.5} fill="none" vectorEffect="non-scaling-stroke" />}
        <FarBoxes nodes={nodes} />
      </svg>
    </ViewportPortal>
  );
});
