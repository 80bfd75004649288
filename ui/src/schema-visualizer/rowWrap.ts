import type { LayoutInput, Positions } from "./diagramModel";

// The gaps of the layered layout: between boxes of a row, and between rows.
const NODE_GAP = 60;
const ROW_GAP = 100;
/** The shape of a common window, where none can be measured. */
export const FALLBACK_ASPECT = 1.6;
// A row about as wide as a window is never folded.
const MIN_ROW_WIDTH = 1600;

interface Box {
  id: string;
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Boxes whose vertical extents overlap, top to bottom: the rows the layout drew. */
function bands(boxes: Box[]): Box[][] {
  const sorted = [...boxes].sort((a, b) => a.y - b.y || a.x - b.x);
  const out: Box[][] = [];
  let bottom = -Infinity;
  for (const box of sorted) {
    if (box.y >= bottom) {
      out.push([box]);
      bottom = box.y + box.height;
    } else {
      out.at(-1)!.push(box);
      bottom = Math.max(bottom, box.y + box.height);
    }
  }
  return out;
}

const span = (boxes: Box[], from: (box: Box) => number, to: (box: Box) => number) => ({
  start: Math.min(...boxes.map(from)),
  end: Math.max(...boxes.map(to)),
});

/**
 * Folds rows of the layout that are far wider than the diagram should be (one
 * table referenced by a hundred others puts those hundred side by side) into
 * several rows, so that the whole diagram has about the given aspect ratio
 * and Fit View can show it. Rows are kept in order, boxes in their order
 * within a row; everything below a folded row moves down by what it grew,
 * and the rows left as they were keep their place across the new width.
 */
export function wrapWideRows(input: LayoutInput, positions: Positions, aspect = FALLBACK_ASPECT): Positions {
  const shape = aspect > 0 ? aspect : FALLBACK_ASPECT;
  const boxes: Box[] = input.nodes
    .filter((node) => positions[node.id])
    .map((node) => ({ id: node.id, ...positions[node.id]!, width: node.width, height: node.height }));
  if (boxes.length === 0) return positions;
  const across = span(boxes, (box) => box.x, (box) => box.x + box.width);
  const down = span(boxes, (box) => box.y, (box) => box.y + box.height);
  const oldWidth = across.end - across.start;
  // A layout no wider than twice the wanted shape is left alone.
  if (oldWidth <= 2 * shape * (down.end - down.start)) return positions;
  const area = boxes.reduce((sum, box) => sum + (box.width + NODE_GAP) * (box.height + ROW_GAP), 0);
  const limit = Math.max(MIN_ROW_WIDTH, ...boxes.map((box) => box.width), Math.sqrt(area * shape));
  if (oldWidth <= limit) return positions;
  const left = across.start;

  const placed: Positions = { ...positions };
  const kept: { band: Box[]; dy: number }[] = [];
  let newWidth = 0;
  let shift = 0;
  for (const band of bands(boxes)) {
    const rows = span(band, (box) => box.y, (box) => box.y + box.height);
    const wide = span(band, (box) => box.x, (box) => box.x + box.width);
    if (wide.end - wide.start <= limit) {
      kept.push({ band, dy: shift });
      newWidth = Math.max(newWidth, wide.end - wide.start);
      continue;
    }
    let x = left;
    let rowTop = rows.start + shift;
    let rowHeight = 0;
    for (const box of [...band].sort((a, b) => a.x - b.x)) {
      if (x > left && x + box.width > left + limit) {
        rowTop += rowHeight + ROW_GAP;
        x = left;
        rowHeight = 0;
      }
      placed[box.id] = { x, y: rowTop };
      newWidth = Math.max(newWidth, x + box.width - left);
      x += box.width + NODE_GAP;
      rowHeight = Math.max(rowHeight, box.height);
    }
    shift = rowTop + rowHeight - rows.end;
  }
  // A row left as it was keeps its centre at the same share of the (now narrower) width.
  for (const { band, dy } of kept) {
    const wide = span(band, (box) => box.x, (box) => box.x + box.width);
    const bandWidth = wide.end - wide.start;
    const centre = left + (((wide.start + wide.end) / 2 - left) * newWidth) / oldWidth;
    const start = Math.max(left, Math.min(left + newWidth - bandWidth, centre - bandWidth / 2));
    for (const box of band) placed[box.id] = { x: box.x - wide.start + start, y: box.y + dy };
  }
  return placed;
}
