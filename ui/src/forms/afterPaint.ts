// A page that paints no frames (a hidden window) still gets the work done, this much later.
const UNPAINTED_WAIT_MS = 100;

/**
 * Runs `work` once the frame now being prepared has been painted: a task posted from a frame's
 * callback runs after that frame's paint. Returns a function that calls it off.
 */
export function afterNextPaint(work: () => void): () => void {
  let settled = false;
  const run = () => {
    if (settled) return;
    settled = true;
    work();
  };
  const frame = requestAnimationFrame(() => setTimeout(run, 0));
  const fallback = setTimeout(run, UNPAINTED_WAIT_MS);
  return () => {
    settled = true;
    cancelAnimationFrame(frame);
    clearTimeout(fallback);
  };
}
