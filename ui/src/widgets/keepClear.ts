/**
 * What a floating panel must not cover: the elements marked `data-keep-clear` (the grid's active
 * cell, its editor and the editor's message). Whoever moves or changes them says so here, and a
 * panel that keeps clear of them places itself again.
 */
const listeners = new Set<() => void>();

export const KEEP_CLEAR = "[data-keep-clear]";

/** The marked elements moved, appeared or went. */
export function keepClearMoved(): void {
  for (const listener of [...listeners]) listener();
}

export function onKeepClearMoved(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export interface Rect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export const keepClearRects = (): Rect[] =>
  [...document.querySelectorAll(KEEP_CLEAR)].map((element) => element.getBoundingClientRect());
