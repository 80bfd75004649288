import { BaseEdge, getSmoothStepPath, useNodes, type Edge, type EdgeProps, type Node } from "@xyflow/react";
import { memo, useContext, useMemo } from "react";
import { createPortal } from "react-dom";
import { EDGE_COLOR, SELECTED_COLOR } from "./cardinality";
import type { RelationEdgeData } from "./diagramModel";
import { diagramStore } from "./diagramStore";
import { EdgeLabelLayer } from "./edgeLabelLayer";
import { routeEdge, routePath, type Box } from "./edgeRoute";
import { markPath } from "./endMarks";

export type RelationFlowEdge = Edge<RelationEdgeData, "relation">;

// The boxes of one state of the flow's nodes, worked out once for all its lines.
const boxCache = new WeakMap<readonly Node[], Map<string, Box>>();
function boxesOf(nodes: readonly Node[]): Map<string, Box> {
  let boxes = boxCache.get(nodes);
  if (!boxes) {
    boxes = new Map();
    for (const node of nodes) {
      if (node.hidden) continue;
      const width = node.measured?.width ?? node.width ?? node.initialWidth ?? 0;
      const height = node.measured?.height ?? node.height ?? node.initialHeight ?? 0;
      const { x, y } = node.position;
      boxes.set(node.id, { left: x, top: y, right: x + width, bottom: y + height });
    }
    boxCache.set(nodes, boxes);
  }
  return boxes;
}

/** The line's way round every table's box, or the plain one where its own boxes are unknown. */
function useRoute(props: EdgeProps<RelationFlowEdge>) {
  const { source, target, sourceX, sourceY, targetX, targetY, sourcePosition, targetPosition } = props;
  const nodes = useNodes();
  return useMemo(() => {
    const boxes = boxesOf(nodes);
    const sourceBox = boxes.get(source);
    const targetBox = boxes.get(target);
    if (!sourceBox || !targetBox) {
      const [path, x, y] = getSmoothStepPath({ sourceX, sourceY, sourcePosition, targetX, targetY, targetPosition, borderRadius: 8 });
      return { path, label: { x, y } };
    }
    const others = [...boxes].filter(([id]) => id !== source && id !== target).map(([, box]) => box);
    return routePath(routeEdge({ x: sourceX, y: sourceY }, { x: targetX, y: targetY }, sourceBox, targetBox, others));
  }, [nodes, source, target, sourceX, sourceY, targetX, targetY, sourcePosition, targetPosition]);
}

/** A foreign key's line, from the referencing column (right) to the referenced one (left). */
export const RelationEdge = memo(function RelationEdge(props: EdgeProps<RelationFlowEdge>) {
  const { id, sourceX, sourceY, targetX, targetY, data } = props;
  const selectedId = diagramStore((state) => state.selectedEdgeId);
  const labelLayer = useContext(EdgeLabelLayer);
  const selected = selectedId === id;
  const faded = selectedId !== null && !selected;
  const color = selected ? SELECTED_COLOR : EDGE_COLOR;
  const {
    path,
    label: { x: labelX, y: labelY },
  } = useRoute(props);
  const marks = data?.marks ?? { start: "none", end: "none" };
  const markStyle = { stroke: color, strokeWidth: 2, strokeLinecap: "round" as const, fill: "none" };
  return (
    <g
      className="diagram-edge"
      data-edge={id}
      data-cardinality={data?.cardinality}
      data-start-mark={marks.start}
      data-end-mark={marks.end}
      opacity={faded ? 0.15 : 1}
    >
      <BaseEdge id={id} path={path} style={{ stroke: color, strokeWidth: selected ? 2.5 : 1.5 }} interactionWidth={14} />
      <path className="diagram-edge__mark" data-mark="start" d={markPath(marks.start, sourceX, sourceY, 1)} style={markStyle} />
      <path className="diagram-edge__mark" data-mark="end" d={markPath(marks.end, targetX, targetY, -1)} style={markStyle} />
      {labelLayer &&
        createPortal(
          <div
            className="diagram-edge__label"
            style={{
              transform: `translate(-50%, -50%) translate(${labelX}px, ${labelY}px)`,
              color: selected ? SELECTED_COLOR : "#9ca3af",
              background: `rgb(31 41 55 / ${selected ? 0.95 : 0.85})`,
              opacity: faded ? 0.15 : 1,
            }}
          >
            {data?.cardinality}
          </div>,
          labelLayer,
        )}
    </g>
  );
});
