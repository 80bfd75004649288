import { useLayoutEffect, useRef, useState, type RefObject } from "react";
import { gridWindow, type GridWindow } from "./virtualGrid";

// Card geometry in rem, so it follows the font-size setting.
const MIN_COLUMN_REM = 16.25; // 260 px at the default size
const ROW_REM = 8.75;
const GAP_REM = 0.875;

// Without layout (tests, first paint) assume a common window.
const FALLBACK_WIDTH = 1200;
const FALLBACK_HEIGHT = 800;

function remPx(): number {
  const size = parseFloat(getComputedStyle(document.documentElement).fontSize);
  return Number.isFinite(size) && size > 0 ? size : 16;
}

export interface VirtualGrid extends GridWindow {
  rowHeight: number;
  gap: number;
}

/** Tracks which rows of the grid are in view of the scroller, on scroll and resize. */
export function useVirtualGrid(
  scroller: RefObject<HTMLElement | null>,
  grid: RefObject<HTMLElement | null>,
  count: number,
): VirtualGrid {
  const [layout, setLayout] = useState({ width: FALLBACK_WIDTH, height: FALLBACK_HEIGHT, past: 0, rem: 16 });
  const remeasure = useRef<() => void>(() => {});

  // Content above the grid (the recent strip, the breadcrumb) moves it
  // without resizing it, so every render checks its position again.
  useLayoutEffect(() => remeasure.current());

  useLayoutEffect(() => {
    const scrollElement = scroller.current;
    const gridElement = grid.current;
    if (!scrollElement || !gridElement) return;
    let frame = 0;
    const measure = () => {
      frame = 0;
      const width = gridElement.clientWidth || FALLBACK_WIDTH;
      const height = scrollElement.clientHeight || FALLBACK_HEIGHT;
      const past = scrollElement.getBoundingClientRect().top - gridElement.getBoundingClientRect().top;
      const rem = remPx();
      setLayout((was) =>
        was.width === width && was.height === height && was.past === past && was.rem === rem
          ? was
          : { width, height, past, rem },
      );
    };
    const schedule = () => {
      if (frame === 0) frame = requestAnimationFrame(measure);
    };
    remeasure.current = measure;
    measure();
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
    overscanRows: 2,
  });
  return { ...window, rowHeight, gap };
}
