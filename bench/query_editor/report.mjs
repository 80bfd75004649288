// Medians and the summary lines: each figure beside its same-run reference, as a ratio against
// its target, in the form the other benchmarks print.

export function median(samples) {
  if (samples.length === 0) throw new Error("no samples to take a median of");
  const sorted = [...samples].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const shown = (ms) => (ms >= 1000 ? `${(ms / 1000).toFixed(3)} s` : `${ms.toFixed(2)} ms`);

/** "figure: x ms beside reference: y ms: ratio r (target <= t: met)"; a miss is marked, not fatal. */
export function ratioLine(figure, figureMs, reference, referenceMs, target) {
  const ratio = figureMs / referenceMs;
  const verdict = ratio <= target ? "met" : "MISSED";
  return `${figure}: ${shown(figureMs)} beside ${reference}: ${shown(referenceMs)}: ratio ${ratio.toFixed(2)} (target <= ${target}: ${verdict})`;
}
