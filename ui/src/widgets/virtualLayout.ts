import { measureElement, observeElementRect } from "@tanstack/react-virtual";

/** Without layout (tests, benchmarks, first paint) a windowed list assumes a common window. */
export const LAYOUT_FALLBACK = { width: 1200, height: 800 };

/** The scroller's box, or the fallback while it has none. */
export const observeRectOrFallback: typeof observeElementRect = (instance, callback) =>
  observeElementRect(instance, (rect) => callback(rect.height > 0 ? rect : LAYOUT_FALLBACK));

/** A row's measured height, or its estimate where nothing is laid out. */
export const measureOrEstimate: typeof measureElement = (element, entry, instance) => {
  const size = measureElement(element, entry, instance);
  return size > 0 ? size : instance.options.estimateSize(instance.indexFromElement(element));
};
