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

const LIST_GAP = 4;

/**
 * Where a list that drops from a field goes, in window coordinates: just below the field, or
 * above it when there is more room there than below; as high as its content or the room on
 * that side, and kept inside the window on every side.
 */
export function placeDropdown(field: Box, width: number, height: number, viewWidth: number, viewHeight: number) {
  const roomBelow = viewHeight - MARGIN - (field.bottom + LIST_GAP);
  const roomAbove = field.top - LIST_GAP - MARGIN;
  const above = height > roomBelow && roomAbove > roomBelow;
  const maxHeight = Math.max(0, Math.min(height, above ? roomAbove : roomBelow));
  return {
    left: Math.max(MARGIN, Math.min(field.left, viewWidth - MARGIN - width)),
    top: above ? field.top - LIST_GAP - maxHeight : field.bottom + LIST_GAP,
    maxHeight,
  };
}

/** Where a menu opened at a point goes: right of and below it, or flipped left or up where it would pass the window. */
export function placeMenu(x: number, y: number, width: number, height: number, viewWidth: number, viewHeight: number) {
  const left = x + width > viewWidth - MARGIN ? x - width : x;
  const top = y + height > viewHeight - MARGIN ? y - height : y;
  const clamp = (value: number, size: number, view: number) => Math.max(MARGIN, Math.min(value, view - MARGIN - size));
  return { left: clamp(left, width, viewWidth), top: clamp(top, height, viewHeight) };
}
