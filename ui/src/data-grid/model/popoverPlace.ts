const MARGIN = 16;
const GAP = 8;

export interface Box {
  left: number;
  top: number;
  bottom: number;
}

/**
 * Where a popover of the given size goes for a cell: just below it, or above
 * when it would pass the window's bottom, always kept inside the window.
 */
export function placePopover(cell: Box, width: number, height: number, viewWidth: number, viewHeight: number) {
  const below = cell.bottom + GAP;
  const top = below + height > viewHeight - MARGIN ? cell.top - GAP - height : below;
  const clamp = (value: number, max: number) => Math.max(MARGIN, Math.min(value, max));
  return {
    left: clamp(cell.left, viewWidth - MARGIN - width),
    top: clamp(top, viewHeight - MARGIN - height),
  };
}
