import type { Rect } from "../widgets/keepClear";

const GAP = 8;
const MARGIN = 8;

export interface Offset {
  dx: number;
  dy: number;
}

const overlaps = (a: Rect, b: Rect) => a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
const moved = (r: Rect, dx: number, dy: number): Rect => ({
  left: r.left + dx,
  right: r.right + dx,
  top: r.top + dy,
  bottom: r.bottom + dy,
});

/**
 * How far the queue's popover moves from where it opens so that it covers none of `keep` (the
 * active cell and its message): not at all when it covers nothing; else down, to just below
 * them, over the rows that follow (moved sideways it would cover the toolbar's controls); null
 * when that does not fit in the window either, and it stays collapsed.
 */
export function avoidingOffset(natural: Rect, keep: readonly Rect[], view: { width: number; height: number }): Offset | null {
  const covers = (r: Rect) => keep.some((k) => overlaps(r, k));
  if (!covers(natural)) return { dx: 0, dy: 0 };
  const covered = keep.filter((k) => overlaps(natural, k));
  const dy = Math.max(...covered.map((k) => k.bottom)) + GAP - natural.top;
  const below = moved(natural, 0, dy);
  if (below.bottom <= view.height - MARGIN && !covers(below)) return { dx: 0, dy };
  return null;
}
