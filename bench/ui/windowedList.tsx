// Measures a windowed list in jsdom beside drawing all of its entries: first render and scroll
// steps of the window, each against one render of every entry in the same run.
import { act, fireEvent, render } from "@testing-library/react";
import type { ReactElement } from "react";

export interface WindowedCase {
  /** Heads the printed figures, e.g. "grid body, 500 rows × 30 columns". */
  title: string;
  /** What one entry is called: "row", "card". */
  entry: string;
  total: number;
  rounds: number;
  steps: number;
  windowed: () => ReactElement;
  /** The element that scrolls, within what `windowed` draws. */
  scroller: string;
  /** How many entries a render has drawn. */
  drawn: (container: HTMLElement) => number;
  /** Where the list is scrolled to at each step (1-based). */
  scrollTop: (step: number) => number;
  /** Whether the last step reached what it should have; checked after every round. */
  reached: (container: HTMLElement) => boolean;
  /** Every entry, moved down by `shift` positions. */
  every: (shift: number) => ReactElement;
}

export interface WindowedFigures {
  /** First render of the window / of every entry. */
  firstRatio: number;
  /** The slowest scroll step / a render of every entry. */
  stepRatio: number;
  reachedEnd: boolean;
}

const median = (samples: number[]) => [...samples].sort((a, b) => a - b)[Math.floor(samples.length / 2)]!;

function time(run: () => void): number {
  const start = performance.now();
  run();
  return performance.now() - start;
}

export function measureWindowed(c: WindowedCase): WindowedFigures {
  const firsts: number[] = [];
  const steps: number[] = [];
  let drawn = 0;
  let reachedEnd = true;
  for (let round = 0; round < c.rounds; round++) {
    let view!: ReturnType<typeof render>;
    firsts.push(time(() => void (view = render(c.windowed()))));
    const scroller = view.container.querySelector<HTMLElement>(c.scroller)!;
    let top = 0;
    Object.defineProperty(scroller, "scrollTop", { configurable: true, get: () => top, set: (v: number) => (top = v) });
    drawn = Math.max(drawn, c.drawn(view.container));
    for (let step = 1; step <= c.steps; step++) {
      steps.push(
        time(() =>
          act(() => {
            top = c.scrollTop(step);
            fireEvent.scroll(scroller);
          }),
        ),
      );
    }
    reachedEnd &&= c.reached(view.container);
    view.unmount();
  }

  const everyFirst: number[] = [];
  const everyStep: number[] = [];
  for (let round = 0; round < c.rounds; round++) {
    let view!: ReturnType<typeof render>;
    everyFirst.push(time(() => void (view = render(c.every(0)))));
    for (let step = 1; step <= 2; step++) everyStep.push(time(() => view.rerender(c.every(step))));
    view.unmount();
  }

  const first = median(firsts);
  const step = median(steps);
  const worstStep = Math.max(...steps);
  const reference = median(everyFirst);
  const referenceStep = median(everyStep);
  const figures = { firstRatio: first / reference, stepRatio: worstStep / reference, reachedEnd };
  console.log(
    [
      `${c.title}, jsdom, median of ${c.rounds} rounds:`,
      `  first render, windowed      ${first.toFixed(1)} ms (${drawn} of ${c.total} ${c.entry}s drawn)`,
      `  reference: every ${c.entry.padEnd(10)} ${reference.toFixed(1)} ms   ratio ${figures.firstRatio.toFixed(3)} (limit 0.2)`,
      `  scroll step, windowed       ${step.toFixed(1)} ms (worst of ${steps.length}: ${worstStep.toFixed(1)} ms)`,
      `  (every ${c.entry} drawn again: ${referenceStep.toFixed(1)} ms)   ratio ${figures.stepRatio.toFixed(3)} worst step / every ${c.entry} (limit 0.2)`,
    ].join("\n"),
  );
  return figures;
}
