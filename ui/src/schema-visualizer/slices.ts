/** How long a slice of a large diagram's work may run before it pauses, in milliseconds. */
export const SLICE_MS = 8;

/** Waits for the window (a paint, in the page) between two slices. */
export type Pause = () => Promise<void>;
export type Clock = () => number;
export const performanceNow: Clock = () => performance.now();

/**
 * Takes the steps in slices of about SLICE_MS (by `now`) with `pause` between them, so that
 * work over tens of thousands of tables leaves the window its frames. `wanted` is asked after
 * each pause: once it says no, the rest is left undone and the answer is false.
 */
export async function inSlices(steps: Iterable<void>, pause: Pause, now: Clock = performanceNow, wanted: () => boolean = () => true): Promise<boolean> {
  let sliceStart = now();
  for (const step of steps) {
    void step;
    if (now() - sliceStart < SLICE_MS) continue;
    await pause();
    if (!wanted()) return false;
    sliceStart = now();
  }
  return true;
}
