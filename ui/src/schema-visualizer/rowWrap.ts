import type { LayoutInput, Positions } from "./layoutInput";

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
  const oldHeight = down.end - down.start;
  // A layout of about the wanted shape is left alone; one far too tall is folded afterwards,
  // and its wide rows first.
  if (oldWidth <= 2 * shape * oldHeight && oldHeight * shape <= 2 * oldWidth) return positions;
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

/**
 * Folds a layout far taller than the diagram should be (a long chain of keys gives a rank for
 * each table on it) into columns of ranks side by side, so that the diagram has about the
 * given aspect ratio: the rows are kept in order, top to bottom and then column after column,
 * each row as it was drawn.
 */
/** The layered layout shaped for a window of that aspect: wide rows wrapped, then a tall result folded. */
export const shapeForWindow = (input: LayoutInput, positions: Positions, aspect = FALLBACK_ASPECT): Positions =>
  foldTallLayout(input, wrapWideRows(input, positions, aspect), aspect);

export function foldTallLayout(input: LayoutInput, positions: Positions, aspect = FALLBACK_ASPECT): Positions {
  const shape = aspect > 0 ? aspect : FALLBACK_ASPECT;
  const boxes: Box[] = input.nodes
    .filter((node) => positions[node.id])
    .map((node) => ({ id: node.id, ...positions[node.id]!, width: node.width, height: node.height }));
  if (boxes.length === 0) return positions;
  const rows = bands(boxes).map((band) => ({
    band,
    down: span(band, (box) => box.y, (box) => box.y + box.height),
    across: span(band, (box) => box.x, (box) => box.x + box.width),
  }));
  const widest = Math.max(...rows.map((row) => row.across.end - row.across.start));
  const stacked = rows.reduce((sum, row) => sum + row.down.end - row.down.start + ROW_GAP, -ROW_GAP);
  // A layout no taller than twice the wanted shape is left alone.
  if (stacked * shape <= 2 * widest) return positions;
  // k columns about as wide as the widest row make a diagram k·w wide and h/k tall.
  const columns = Math.max(1, Math.round(Math.sqrt((shape * stacked) / widest)));
  const tallest = Math.max(...rows.map((row) => row.down.end - row.down.start));
  const limit = Math.max(tallest, stacked / columns);

  const top = rows[0]!.down.start;
  const folded: (typeof rows)[] = [[]];
  let height = 0;
  for (const row of rows) {
    const rowHeight = row.down.end - row.down.start;
    if (height > 0 && height + rowHeight > limit) {
      folded.push([]);
      height = 0;
    }
    folded.at(-1)!.push(row);
    height += rowHeight + ROW_GAP;
  }
  const placed: Positions = { ...positions };
  let left = Math.min(...rows.map((row) => row.across.start));
  for (const column of folded) {
    const width = Math.max(...column.map((row) => row.across.end - row.across.start));
    let y = top;
    for (const row of column) {
      // Each row centred in its column, as the layout centred it across the diagram.
      const x = left + (width - (row.across.end - row.across.start)) / 2;
      for (const box of row.band) placed[box.id] = { x: x + box.x - row.across.start, y: y + box.y - row.down.start };
      y += row.down.end - row.down.start + ROW_GAP;
    }
    left += width + 2 * NODE_GAP;
  }
  return placed;
}
