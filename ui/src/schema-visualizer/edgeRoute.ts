/** A table's box on the canvas. */
export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface Point {
  x: number;
  y: number;
}

// How far a line runs out of its box before it turns, and how far it keeps from other boxes.
const STUB = 16;
const CLEAR = 12;
// Candidate turns tried on each side, and lanes between them: enough to find a way round the
// boxes next to a line, few enough to try every mix of them.
const TURNS = 6;
const LANES = 16;
// Past this many boxes only routes with one vertical run are looked for: the full search would
// cost too much on each frame of a drag.
const MOST_BOXES_FOR_LANES = 150;
// Past it too, only the vertical runs nearest the middle are tried: a long line across a large
// diagram has no clear one, and trying a run by each of hundreds of boxes cost it milliseconds.
const MOST_RUNS_TRIED = 24;
// Past this many, no way round is looked for at all: the lines about the view of a large diagram,
// routed again each time its boxes were measured, held the window for hundreds of milliseconds.
export const MOST_BOXES_ROUTED = 400;
const EPSILON = 0.5;

const crossesBox = (a: Point, b: Point, box: Box) =>
  Math.max(a.x, b.x) > box.left + EPSILON &&
  Math.min(a.x, b.x) < box.right - EPSILON &&
  Math.max(a.y, b.y) > box.top + EPSILON &&
  Math.min(a.y, b.y) < box.bottom - EPSILON;

const overlaps = (box: Box, area: Box) =>
  box.right > area.left - EPSILON && box.left < area.right + EPSILON && box.bottom > area.top - EPSILON && box.top < area.bottom + EPSILON;

const clearOf = (points: readonly Point[], boxes: readonly Box[]) => {
  for (let i = 1; i < points.length; i++) {
    for (const box of boxes) if (crossesBox(points[i - 1]!, points[i]!, box)) return false;
  }
  return true;
};

const length = (points: readonly Point[]) =>
  points.reduce((sum, p, i) => (i === 0 ? 0 : sum + Math.abs(p.x - points[i - 1]!.x) + Math.abs(p.y - points[i - 1]!.y)), 0);

const nearest = (values: number[], to: number, count: number) =>
  [...new Set(values)].sort((a, b) => Math.abs(a - to) - Math.abs(b - to)).slice(0, count);

/**
 * An orthogonal route for a foreign key's line, from `source` on the right edge of its box to
 * `target` on the left edge of its own, that passes through no box: neither its own two nor any
 * other table's, which it keeps a little clear of. The line leaves rightwards and arrives from
 * the left. First one vertical run between the boxes is tried, nearest the middle; then a route
 * that turns out past its boxes and runs along a lane between the others; the shortest clear one
 * wins. Where none is clear the plain route is kept.
 */
export function routeEdge(source: Point, target: Point, sourceBox: Box, targetBox: Box, others: readonly Box[]): Point[] {
  const out = source.x + STUB;
  const into = target.x - STUB;
  const middle = (source.x + target.x) / 2;
  const oneRun = (x: number) => [source, { x, y: source.y }, { x, y: target.y }, target];
  const plain = () => simplified(oneRun(into >= out ? middle : out));
  if (others.length > MOST_BOXES_ROUTED) return plain();
  const padded = others.map((b) => ({ left: b.left - CLEAR, top: b.top - CLEAR, right: b.right + CLEAR, bottom: b.bottom + CLEAR }));
  // The line touches its own boxes where it leaves and arrives, wherever the handle sits on the edge.
  const own = [
    { ...sourceBox, right: Math.min(sourceBox.right, source.x) },
    { ...targetBox, left: Math.max(targetBox.left, target.x) },
  ];
  const boxes = [...own, ...padded];

  if (into >= out) {
    const runs = others.length <= MOST_BOXES_FOR_LANES ? Infinity : MOST_RUNS_TRIED;
    const xs = nearest([middle, out, into, ...padded.flatMap((b) => [b.left, b.right])].filter((x) => x >= out && x <= into), middle, runs);
    // A route of one vertical run keeps between its two ends: only the boxes there can be in its
    // way. Against all of them, the lines about the view of a large diagram took the window for
    // half a second each time its boxes were measured.
    const between = { left: source.x, top: Math.min(source.y, target.y), right: target.x, bottom: Math.max(source.y, target.y) };
    const inReach = [...own, ...padded.filter((box) => overlaps(box, between))];
    for (const x of xs) {
      const route = oneRun(x);
      if (clearOf(route, inReach)) return simplified(route);
    }
  }
  if (others.length <= MOST_BOXES_FOR_LANES) {
    const firstTurns = nearest([out, ...padded.map((b) => b.right).filter((x) => x > out)], out, TURNS);
    const lastTurns = nearest([into, ...padded.map((b) => b.left).filter((x) => x < into)], into, TURNS);
    const lanes = nearest(
      [sourceBox.top - CLEAR, sourceBox.bottom + CLEAR, targetBox.top - CLEAR, targetBox.bottom + CLEAR, ...padded.flatMap((b) => [b.top, b.bottom])],
      (source.y + target.y) / 2,
      LANES,
    );
    let best: Point[] | null = null;
    for (const x1 of firstTurns) {
      for (const x2 of lastTurns) {
        for (const y of lanes) {
          const route = [source, { x: x1, y: source.y }, { x: x1, y }, { x: x2, y }, { x: x2, y: target.y }, target];
          if ((best === null || length(route) < length(best)) && clearOf(route, boxes)) best = route;
        }
      }
    }
    if (best) return simplified(best);
  }
  return plain();
}

/** The route without points that turn nowhere. */
function simplified(points: Point[]): Point[] {
  const kept: Point[] = [];
  for (const point of points) {
    const last = kept.at(-1);
    if (last && last.x === point.x && last.y === point.y) continue;
    const before = kept.at(-2);
    if (last && before && ((before.x === last.x && last.x === point.x) || (before.y === last.y && last.y === point.y))) kept.pop();
    kept.push(point);
  }
  return kept;
}

/** The route as an SVG path with rounded corners, and the middle of its middle run for the label. */
export function routePath(points: readonly Point[], radius = 8): { path: string; label: Point } {
  let path = `M ${points[0]!.x} ${points[0]!.y}`;
  for (let i = 1; i < points.length - 1; i++) {
    const [a, b, c] = [points[i - 1]!, points[i]!, points[i + 1]!];
    const r = Math.min(radius, Math.hypot(b.x - a.x, b.y - a.y) / 2, Math.hypot(c.x - b.x, c.y - b.y) / 2);
    const towards = (from: Point, to: Point, by: number) => {
      const d = Math.hypot(to.x - from.x, to.y - from.y) || 1;
      return { x: from.x + ((to.x - from.x) / d) * by, y: from.y + ((to.y - from.y) / d) * by };
    };
    const start = towards(b, a, r);
    const end = towards(b, c, r);
    path += ` L ${start.x} ${start.y} Q ${b.x} ${b.y} ${end.x} ${end.y}`;
  }
  const last = points.at(-1)!;
  path += ` L ${last.x} ${last.y}`;
  const mid = Math.floor((points.length - 1) / 2);
  const [p, q] = [points[mid]!, points[mid + 1] ?? points[mid]!];
  return { path, label: { x: (p.x + q.x) / 2, y: (p.y + q.y) / 2 } };
}
