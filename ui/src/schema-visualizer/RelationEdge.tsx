import { BaseEdge, getSmoothStepPath, type Edge, type EdgeProps } from "@xyflow/react";
import { memo, useContext } from "react";
import { createPortal } from "react-dom";
import { EDGE_COLOR, SELECTED_COLOR } from "./cardinality";
import type { RelationEdgeData } from "./diagramModel";
import { diagramStore } from "./diagramStore";
import { EdgeLabelLayer } from "./edgeLabelLayer";
import { markPath } from "./endMarks";

export type RelationFlowEdge = Edge<RelationEdgeData, "relation">;

/** A foreign key's line, from the referencing column (right) to the referenced one (left). */
export const RelationEdge = memo(function RelationEdge(props: EdgeProps<RelationFlowEdge>) {
  const { id, sourceX, sourceY, targetX, targetY, sourcePosition, targetPosition, data } = props;
  const selectedId = diagramStore((state) => state.selectedEdgeId);
  const labelLayer = useContext(EdgeLabelLayer);
  const selected = selectedId === id;
  const faded = selectedId !== null && !selected;
  const color = selected ? SELECTED_COLOR : EDGE_COLOR;
  const [path, labelX, labelY] = getSmoothStepPath({
    sourceX,
    sourceY,
    sourcePosition,
    targetX,
    targetY,
    targetPosition,
    borderRadius: 8,
  });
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
