import { useStore } from "@xyflow/react";
import { useEffect, useMemo, useRef, useState } from "react";
import { indexBoxes, type BoxIndex } from "./boxIndex";
import type { DiagramEdge, DiagramNode } from "./diagramModel";
import { viewOf, type Rect } from "./farView";
import { fileLinesByBox, handedArea, holds, nearHandover } from "./flowHandover";
import { afterNextPaint } from "./frames";
import { inSlices, performanceNow } from "./slices";

// Each array of boxes is filed once, whichever drawing asks for it and however often; and the
// last index filed of each diagram (its lines stand for it), for its boxes once they move.
const filed = new WeakMap<readonly DiagramNode[], BoxIndex<DiagramNode>>();
const lastOfDiagram = new WeakMap<readonly DiagramEdge[], BoxIndex<DiagramNode>>();

/**
 * The boxes filed by where they are, in slices, once `wanted`: the first time a diagram is drawn,
 * its boxes come a few frames later. Boxes that merely move keep the last index until theirs is
 * filed; a new diagram has none until then.
 */
export function useBoxIndex(nodes: DiagramNode[], edges: DiagramEdge[], wanted = true): BoxIndex<DiagramNode> | null {
  // Set to draw again once an index is filed.
  const [, setFiled] = useState<BoxIndex<DiagramNode> | null>(null);
  useEffect(() => {
    if (!wanted || filed.has(nodes)) return;
    let current = true;
    void indexBoxes(nodes, afterNextPaint, () => current).then((index) => {
      if (!index) return;
      filed.set(nodes, index);
      lastOfDiagram.set(edges, index);
      setFiled(index);
    });
    return () => {
      current = false;
    };
  }, [nodes, edges, wanted]);
  return filed.get(nodes) ?? lastOfDiagram.get(edges) ?? null;
}

const linesByBox = new WeakMap<readonly DiagramEdge[], ReadonlyMap<string, DiagramEdge[]>>();

/** Each box's lines, filed in slices once `wanted`, once a diagram; null until then. */
function useLinesByBox(edges: DiagramEdge[], wanted: boolean): ReadonlyMap<string, DiagramEdge[]> | null {
  const [, setFiled] = useState<ReadonlyMap<string, DiagramEdge[]> | null>(null);
  useEffect(() => {
    if (!wanted || linesByBox.has(edges)) return;
    let current = true;
    const byBox = new Map<string, DiagramEdge[]>();
    void inSlices(fileLinesByBox(edges, byBox), afterNextPaint, performanceNow, () => current).then((done) => {
      if (!done) return;
      linesByBox.set(edges, byBox);
      setFiled(byBox);
    });
    return () => {
      current = false;
    };
  }, [edges, wanted]);
  return linesByBox.get(edges) ?? null;
}

/** The area whose boxes the flow is handed while `active`: a new one only once the view leaves the last. */
function useHandedArea(active: boolean): Rect | null {
  const area = useRef<Rect | null>(null);
  return useStore((state) => {
    if (!active) return (area.current = null);
    const view = viewOf(state.transform, state.width, state.height);
    if (!area.current || !holds(area.current, view)) area.current = handedArea(view);
    return area.current;
  });
}

/**
 * Near, in a large diagram (`active`), what the flow is handed: the boxes about the view and
 * their lines (see nearHandover); only the hidden stand-in until the boxes and lines are filed.
 * Null while not active.
 */
export function useNearHandover(nodes: DiagramNode[], edges: DiagramEdge[], selectedEdgeId: string | null, active: boolean) {
  const boxes = useBoxIndex(nodes, edges, active);
  const lines = useLinesByBox(edges, active);
  const area = useHandedArea(active);
  return useMemo(() => {
    if (!active || !area) return null;
    const places = boxes && lines ? boxes.placesInView(area) : [];
    const lookup = { placeOf: (id: string) => boxes?.placeOf(id), linesOf: (id: string) => lines?.get(id) };
    return nearHandover(nodes, places, lookup, selectedEdgeId);
  }, [active, area, boxes, lines, nodes, selectedEdgeId]);
}
