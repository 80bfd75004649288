import {
  useLayoutEffect,
  useRef,
  useState,
  type Dispatch,
  type MutableRefObject,
  type RefObject,
  type SetStateAction,
} from "react";
import type { ScrollerRef } from "./scrollerRef";
import { gridWindow, type GridWindow } from "./virtualGrid";

// Card geometry in rem, so it follows the font-size setting.
const MIN_COLUMN_REM = 16.25; // 260 px at the default size
const ROW_REM = 8.75;
const GAP_REM = 0.875;

// Without layout (tests, the first frame) assume a common window.
const FALLBACK_WIDTH = 1200;
const FALLBACK_HEIGHT = 800;
// Rows drawn beyond each edge of the view, so that a quick scroll does not show blank space;
// none before the first measure: the start's first frame draws only what it shows.
const OVERSCAN_ROWS = 2;

function remPx(): number {
  const size = parseFloat(getComputedStyle(document.documentElement).fontSize);
  return Number.isFinite(size) && size > 0 ? size : 16;
}

interface Layout {
  width: number;
  height: number;
  past: number;
  rem: number;
  measured: boolean;
}

// Measures the grid against its scroller, and again on each scroll and resize; each render
// measures again too (`remeasure`). A scroller mounted with the grid is new, at its top as the
// common window assumes: the first measure then waits for the frame after the first one, so
// that the start's first paint waits for no layout.
function watchGrid(
  scrollElement: HTMLElement,
  gridElement: HTMLElement,
  mountedTogether: boolean,
  setLayout: Dispatch<SetStateAction<Layout>>,
  remeasure: MutableRefObject<() => void>,
): () => void {
  let frame = 0;
  const measure = () => {
    frame = 0;
    remeasure.current = measure;
    const width = gridElement.clientWidth || FALLBACK_WIDTH;
    const height = scrollElement.clientHeight || FALLBACK_HEIGHT;
    const past = scrollElement.getBoundingClientRect().top - gridElement.getBoundingClientRect().top;
    const rem = remPx();
    setLayout((was) =>
      was.measured && was.width === width && was.height === height && was.past === past && was.rem === rem
        ? was
        : { width, height, past, rem, measured: true },
    );
  };
  const schedule = () => {
    if (frame === 0) frame = requestAnimationFrame(measure);
  };
  if (mountedTogether)
    frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(measure);
    });
  else measure();
  scrollElement.addEventListener("scroll", schedule, { passive: true });
  const observer = typeof ResizeObserver === "function" ? new ResizeObserver(schedule) : null;
  observer?.observe(scrollElement);
  observer?.observe(gridElement);
  return () => {
    if (frame !== 0) cancelAnimationFrame(frame);
    scrollElement.removeEventListener("scroll", schedule);
    observer?.disconnect();
    remeasure.current = () => {};
  };
}

export interface VirtualGrid extends GridWindow {
  rowHeight: number;
  gap: number;
}

/** Tracks which rows of the grid are in view of the scroller, on scroll and resize. */
export function useVirtualGrid(
  scroller: ScrollerRef,
  grid: RefObject<HTMLElement | null>,
  count: number,
): VirtualGrid {
  const [layout, setLayout] = useState<Layout>({
    width: FALLBACK_WIDTH,
    height: FALLBACK_HEIGHT,
    past: 0,
    rem: 16,
    measured: false,
  });
  const remeasure = useRef<() => void>(() => {});

  // Content above the grid (the recent strip, the breadcrumb) moves it
  // without resizing it, so every render checks its position again.
  useLayoutEffect(() => remeasure.current());

  useLayoutEffect(() => {
    const gridElement = grid.current;
    if (!gridElement) return;
    return scroller.whenAttached((scrollElement, late) =>
      watchGrid(scrollElement, gridElement, late, setLayout, remeasure),
    );
  }, [scroller, grid]);

  const rowHeight = ROW_REM * layout.rem;
  const gap = GAP_REM * layout.rem;
  const window = gridWindow(count, {
    width: layout.width,
    viewportHeight: layout.height,
    scrolledPast: layout.past,
    minColumnWidth: MIN_COLUMN_REM * layout.rem,
    rowHeight,
    gap,
    overscanRows: layout.measured ? OVERSCAN_ROWS : 0,
  });
  return { ...window, rowHeight, gap };
}
