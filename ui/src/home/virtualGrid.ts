export interface GridMetrics {
  /** Width of the grid's box in px. */
  width: number;
  /** Height of the scrolling viewport in px. */
  viewportHeight: number;
  /** How far the grid's top has scrolled above the viewport's top, in px (negative: below). */
  scrolledPast: number;
  minColumnWidth: number;
  rowHeight: number;
  gap: number;
  /** Rows drawn beyond each edge, so a quick scroll does not show blank space. */
  overscanRows: number;
}

export interface GridWindow {
  columns: number;
  rows: number;
  firstRow: number;
  /** One past the last row drawn. */
  endRow: number;
  totalHeight: number;
}

/** Which rows of a grid of equal cards the viewport shows. */
export function gridWindow(count: number, m: GridMetrics): GridWindow {
  const columns = Math.max(1, Math.floor((m.width + m.gap) / (m.minColumnWidth + m.gap)));
  const rows = Math.ceil(count / columns);
  const stride = m.rowHeight + m.gap;
  const totalHeight = rows === 0 ? 0 : rows * stride - m.gap;
  const top = Math.max(0, m.scrolledPast);
  const bottom = Math.max(0, m.scrolledPast + m.viewportHeight);
  const firstRow = Math.max(0, Math.floor(top / stride) - m.overscanRows);
  const endRow = Math.min(rows, Math.ceil(bottom / stride) + m.overscanRows);
  return { columns, rows, firstRow, endRow: Math.max(firstRow, endRow), totalHeight };
}
