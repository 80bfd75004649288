/** The flow's viewport: where the diagram's origin is on the pane, and its scale. */
export type Transform = readonly [x: number, y: number, zoom: number];

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Below this zoom a box's title is under three pixels high: the far drawing leaves titles out. */
export const FAR_TITLE_ZOOM = 0.25;

/** How many boxes the far drawing adds a frame: each frame's work stays short at any schema size. */
export const FAR_BOXES_A_FRAME = 150;


/** The part of the diagram a pane of the given size shows, in the diagram's own coordinates. */
export function viewOf([x, y, zoom]: Transform, width: number, height: number): Rect {
  return { x: -x / zoom, y: -y / zoom, width: width / zoom, height: height / zoom };
}

interface Placed {
  position: { x: number; y: number };
  initialWidth: number;
  initialHeight: number;
}

/** Whether a box reaches into the view, even by an edge. */
export const reachesInto = ({ position, initialWidth, initialHeight }: Placed, view: Rect) =>
  position.x + initialWidth >= view.x && position.x <= view.x + view.width && position.y + initialHeight >= view.y && position.y <= view.y + view.height;

/** How many boxes are drawn after the next frame, given how many are drawn now. */
export const nextShown = (shown: number, total: number) => Math.min(total, shown + FAR_BOXES_A_FRAME);

/**
 * Where a canvas as large as the pane goes inside the flow's viewport (whose transform scales
 * it), so that it covers the pane exactly; and the transform its drawing takes, in device pixels,
 * for the diagram's coordinates.
 */
export function paneCanvasPlacement([x, y, zoom]: Transform, width: number, height: number, pixelRatio: number) {
  return {
    style: { left: -x / zoom, top: -y / zoom, width: width / zoom, height: height / zoom },
    bitmap: { width: Math.max(1, Math.round(width * pixelRatio)), height: Math.max(1, Math.round(height * pixelRatio)) },
    drawing: [zoom * pixelRatio, 0, 0, zoom * pixelRatio, x * pixelRatio, y * pixelRatio] as const,
    // Lines keep one pixel's width whatever the zoom, as a non-scaling stroke does.
    lineWidth: 1 / zoom,
  };
}

/** The side of a square of the diagram whose lines are made and drawn together. */
export const FAR_LINE_CELL = 4000;

/** Lines that start in one square of the diagram, and the rectangle they all lie in. */
export interface LineCell {
  bounds: Rect;
  /** Each line's start and end as four numbers, as the far drawing's segments are. */
  segments: number[];
}

/**
 * Files each line under the square of the diagram its start lies in, so that only the squares
 * whose lines reach into the view are drawn. `cells` is filled in place, slice after slice.
 */
export function fileLines(cells: Map<string, LineCell>, segments: readonly number[], side = FAR_LINE_CELL): void {
  for (let i = 0; i + 3 < segments.length; i += 4) {
    const [x1, y1, x2, y2] = [segments[i]!, segments[i + 1]!, segments[i + 2]!, segments[i + 3]!];
    const key = `${Math.floor(x1 / side)},${Math.floor(y1 / side)}`;
    let cell = cells.get(key);
    if (!cell) {
      cell = { bounds: { x: x1, y: y1, width: 0, height: 0 }, segments: [] };
      cells.set(key, cell);
    }
    cell.segments.push(x1, y1, x2, y2);
    const { bounds } = cell;
    const left = Math.min(bounds.x, x1, x2);
    const top = Math.min(bounds.y, y1, y2);
    const right = Math.max(bounds.x + bounds.width, x1, x2);
    const bottom = Math.max(bounds.y + bounds.height, y1, y2);
    cell.bounds = { x: left, y: top, width: right - left, height: bottom - top };
  }
}

/** Whether two rectangles meet, edges included. */
export const meets = (a: Rect, b: Rect) =>
  a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;

/**
 * How many lines the far drawing strokes a frame: 100,000 in view stroked at once held a frame
 * for 150 ms, and 10,000 took 60 to 85 ms a frame, past 200 on a loaded machine.
 */
export const FAR_LINES_STROKED_A_FRAME = 2500;

/** The most lines in one path: a path is stroked in one go, within one frame's share. */
export const FAR_LINES_A_PATH = 500;

/**
 * The squares of lines that reach into the view, in the frames they are stroked in: each
 * frame's squares hold at most `budget` lines together, except a square larger than that,
 * which is a frame's alone. Frames are in the squares' order; none when nothing is in view.
 */
export function strokeFrames<T extends { bounds: Rect; lines: number }>(
  cells: readonly T[],
  view: Rect,
  budget: number = FAR_LINES_STROKED_A_FRAME,
): T[][] {
  const frames: T[][] = [];
  let inFrame = budget;
  for (const cell of cells) {
    if (!meets(cell.bounds, view)) continue;
    if (inFrame + cell.lines > budget) {
      frames.push([]);
      inFrame = 0;
    }
    frames.at(-1)!.push(cell);
    inFrame += cell.lines;
  }
  return frames;
}
