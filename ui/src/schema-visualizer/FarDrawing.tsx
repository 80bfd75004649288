import { useStore, ViewportPortal } from "@xyflow/react";
import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { BoxIndex } from "./boxIndex";
import { EDGE_COLOR, SELECTED_COLOR } from "./cardinality";
import { FAR_ZOOM, type DiagramEdge, type DiagramNode } from "./diagramModel";
import { useBoxIndex } from "./diagramIndexes";
import { diagramStore } from "./diagramStore";
import { afterNextPaint } from "./frames";
import {
  FAR_LINES_A_PATH,
  FAR_TITLE_ZOOM,
  fileLines,
  nextShown,
  paneCanvasPlacement,
  strokeFrames,
  viewOf,
  type LineCell,
  type Rect,
} from "./farView";
import { inSlices, performanceNow } from "./slices";

/**
 * Far out, where no row, mark or label could be read and a whole large schema may be in view,
 * the diagram is one plain drawing of boxes and lines rather than thousands of flow elements.
 */
export function useFarDrawing(): boolean {
  const zoomedOut = useStore((state) => state.transform[2] < FAR_ZOOM);
  const drawingAll = diagramStore((state) => state.drawingAll);
  return zoomedOut && !drawingAll;
}

/** The boxes by name. */
type BoxLookup = Pick<ReadonlyMap<string, DiagramNode>, "get">;

/**
 * Straight lines between the connection points, in the diagram's own coordinates: each line's
 * start and end as four numbers, x and y of the one then of the other.
 */
export function farLineSegments(byId: BoxLookup, edges: readonly DiagramEdge[]): number[] {
  const segments: number[] = [];
  for (const edge of edges) {
    const from = byId.get(edge.source);
    const to = byId.get(edge.target);
    const start = from?.handles.find((h) => h.id === edge.sourceHandle);
    const end = to?.handles.find((h) => h.id === edge.targetHandle);
    if (!from || !to || !start || !end) continue;
    segments.push(
      from.position.x + start.x + (start.width ?? 0) / 2,
      from.position.y + start.y + (start.height ?? 0) / 2,
      to.position.x + end.x + (end.width ?? 0) / 2,
      to.position.y + end.y + (end.height ?? 0) / 2,
    );
  }
  return segments;
}

// Built by calls rather than from path text: formatting and parsing thousands of numbers cost
// tens of milliseconds.
function pathOf(segments: readonly number[]): Path2D {
  const path = new Path2D();
  for (let i = 0; i + 3 < segments.length; i += 4) {
    path.moveTo(segments[i]!, segments[i + 1]!);
    path.lineTo(segments[i + 2]!, segments[i + 3]!);
  }
  return path;
}

const drawable = typeof Path2D !== "undefined";

/** Some of the lines that start in one square of the diagram, as one path, where they lie and how many. */
interface LinePaths {
  bounds: Rect;
  path: Path2D;
  lines: number;
}

function* filingLines(boxes: BoxLookup, edges: readonly DiagramEdge[], cells: Map<string, LineCell>): Generator<void, void, void> {
  for (const edge of edges) {
    fileLines(cells, farLineSegments(boxes, [edge]));
    yield;
  }
}

// A square's lines go in paths of at most FAR_LINES_A_PATH, so that a frame strokes no more than its share.
function* makingPaths(cells: Map<string, LineCell>, paths: LinePaths[]): Generator<void, void, void> {
  for (const { bounds, segments } of cells.values()) {
    for (let start = 0; start < segments.length; start += 4 * FAR_LINES_A_PATH) {
      const part = segments.slice(start, start + 4 * FAR_LINES_A_PATH);
      paths.push({ bounds, path: pathOf(part), lines: part.length / 4 });
      yield;
    }
  }
}

/**
 * The lines, made in slices once the boxes are first drawn: made and drawn on the frame that
 * first showed a large schema, they held it for a hundred milliseconds. They are kept by the
 * square of the diagram they start in, so that a frame strokes only those reaching into the
 * view. Boxes that merely move keep their lines until the new ones are made; a new diagram has
 * none until then.
 */
function useLaterLines(boxes: BoxIndex<DiagramNode> | null, edges: DiagramEdge[]): LinePaths[] | null {
  const [lines, setLines] = useState<{ edges: DiagramEdge[]; paths: LinePaths[] } | null>(null);
  useEffect(() => {
    if (!drawable || !boxes) return;
    let wanted = true;
    const stillWanted = () => wanted;
    void (async () => {
      await afterNextPaint();
      if (!wanted) return;
      const cells = new Map<string, LineCell>();
      if (!(await inSlices(filingLines(boxes, edges, cells), afterNextPaint, performanceNow, stillWanted))) return;
      const paths: LinePaths[] = [];
      if (!(await inSlices(makingPaths(cells, paths), afterNextPaint, performanceNow, stillWanted))) return;
      setLines({ edges, paths });
    })();
    return () => {
      wanted = false;
    };
  }, [boxes, edges]);
  return lines?.edges === edges ? lines.paths : null;
}

// Where a box's title sits, as in a box drawn near.
const TITLE_X = 10;
const TITLE_Y = 20;

/** The part of the diagram the pane shows now. */
function useView(): Rect {
  const transform = useStore((state) => state.transform);
  const width = useStore((state) => state.width);
  const height = useStore((state) => state.height);
  return useMemo(() => viewOf(transform, width, height), [transform, width, height]);
}

/**
 * How many of the boxes in view are drawn, a few more each of the first frames of a new
 * diagram: a thousand drawn at once held the window for hundreds of milliseconds.
 */
function useShownBoxes(inView: number, edges: DiagramEdge[]): number {
  // Only a new diagram has new edges; one whose boxes merely move keeps what it has drawn.
  const [shown, setShown] = useState({ edges, count: nextShown(0, inView) });
  const count = shown.edges === edges ? shown.count : nextShown(0, inView);
  useEffect(() => {
    if (count >= inView) return;
    const frame = requestAnimationFrame(() => setShown({ edges, count: nextShown(count, inView) }));
    return () => cancelAnimationFrame(frame);
  }, [count, inView, edges]);
  return count;
}

// Only the boxes in view are made: a schema of tens of thousands drawn whole took the window
// for seconds, and far more memory than the view needs.
function FarBoxes({ inView, edges }: { inView: DiagramNode[]; edges: DiagramEdge[] }) {
  const shown = useShownBoxes(inView.length, edges);
  return inView.slice(0, shown).map((node) => (
    <g
      key={node.id}
      className={node.selected ? "diagram-far__box diagram-far__box--selected" : "diagram-far__box"}
      data-table={node.data.table.name}
      transform={`translate(${node.position.x} ${node.position.y})`}
    >
      <rect width={node.initialWidth} height={node.initialHeight} rx={6} />
    </g>
  ));
}

// Laying out a title is the dearest part of the drawing: only those of boxes in view, and only
// where they can be read.
function FarTitles({ inView }: { inView: DiagramNode[] }) {
  const zoom = useStore((state) => state.transform[2]);
  if (zoom < FAR_TITLE_ZOOM) return null;
  return (
    <g className="diagram-far__titles">
      {inView.map((node) => (
        <text key={node.id} x={node.position.x + TITLE_X} y={node.position.y + TITLE_Y}>
          {`${node.data.table.schema}.${node.data.table.name}`}
        </text>
      ))}
    </g>
  );
}

// One canvas as large as the pane, drawn again as the view moves: thousands of lines as one
// vector path cost a long paint on every frame that touched the drawing.
function FarLines({ lines, chosen, view }: { lines: LinePaths[] | null; chosen: Path2D | null; view: Rect }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  // The canvas's drawing is first made with its lines: making it took tens of milliseconds.
  const drawn = useRef(false);
  const transform = useStore((state) => state.transform);
  const width = useStore((state) => state.width);
  const height = useStore((state) => state.height);
  const placement = paneCanvasPlacement(transform, width, height, window.devicePixelRatio || 1);
  useLayoutEffect(() => {
    if (!lines && !drawn.current) return;
    const context = drawable ? canvas.current?.getContext("2d") : null;
    if (!context) return;
    drawn.current = true;
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.clearRect(0, 0, placement.bitmap.width, placement.bitmap.height);
    if (!lines) return;
    context.setTransform(...placement.drawing);
    context.globalAlpha = chosen ? 0.15 : 1;
    context.strokeStyle = EDGE_COLOR;
    context.lineWidth = placement.lineWidth;
    // Stroked over a few frames when many are in view; nothing else draws on this canvas
    // meanwhile, so its settings hold from one frame to the next.
    const frames = strokeFrames(lines, view);
    let next = 0;
    let frame = 0;
    const strokeNext = () => {
      for (const { path } of frames[next++] ?? []) context.stroke(path);
      if (next < frames.length) {
        frame = requestAnimationFrame(strokeNext);
        return;
      }
      if (chosen) {
        context.globalAlpha = 1;
        context.strokeStyle = SELECTED_COLOR;
        context.lineWidth = 2.5 * placement.lineWidth;
        context.stroke(chosen);
      }
    };
    strokeNext();
    return () => cancelAnimationFrame(frame);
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
  const boxes = useBoxIndex(nodes, edges);
  const lines = useLaterLines(boxes, edges);
  const view = useView();
  const inView = useMemo(() => boxes?.inView(view) ?? [], [boxes, view]);
  const chosen = useMemo(
    () =>
      drawable && selectedEdgeId !== null && boxes
        ? pathOf(farLineSegments(boxes, edges.filter((edge) => edge.id === selectedEdgeId)))
        : null,
    [boxes, edges, selectedEdgeId],
  );
  return (
    <ViewportPortal>
      <FarLines lines={lines} chosen={chosen} view={view} />
      <svg className="diagram-far" width={1} height={1} aria-hidden="true">
        <FarBoxes inView={inView} edges={edges} />
        <FarTitles inView={inView} />
      </svg>
    </ViewportPortal>
  );
});
