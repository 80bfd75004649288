// The schema-diff tool's list with a 10,000-item report, in jsdom: first render and ten scroll
// steps of the windowed cards, each beside drawing every card in the same run.
import { act, fireEvent, render } from "@testing-library/react";
import { useState } from "react";
import { expect, test } from "vitest";
import type { DiffItem } from "../../ui/src/api/types";
import { DiffBody, ROW_ESTIMATE } from "../../ui/src/schema-diff/DiffList";
import { DiffItemCard } from "../../ui/src/schema-diff/DiffItemCard";

const ITEMS = 10_000;
const ROUNDS = 3;
const STEPS = 10;

// Added tables, changed columns with a detail line, removed indexes: the shapes a report holds.
const items: DiffItem[] = Array.from({ length: ITEMS }, (_, i) => {
  if (i % 3 === 0) {
    return { object_type: "table", name: `t${i}`, kind: "added", detail: [], sync_sql: [`CREATE TABLE "t${i}" ("id" integer NOT NULL, PRIMARY KEY ("id"));`], destructive: false };
  }
  if (i % 3 === 1) {
    return {
      object_type: "column",
      name: `t${i}.c`,
      kind: "changed",
      detail: [{ label: "default", old: "", new: `'v${i}'::text` }],
      sync_sql: [`ALTER TABLE "t${i}" ALTER COLUMN "c" SET DEFAULT 'v${i}'::text;`],
      destructive: false,
    };
  }
  return { object_type: "index", name: `t${i}.i`, kind: "removed", detail: [], sync_sql: [`DROP INDEX "t${i}_i";`], destructive: true };
});

function Tool() {
  const [body, setBody] = useState<HTMLDivElement | null>(null);
  return (
    <div className="diff-tool__body" ref={setBody}>
      <DiffBody items={items} scroller={body} />
    </div>
  );
}

// What the list would cost without the window: every card.
function EveryCard({ shift }: { shift: number }) {
  return (
    <div className="diff-tool__body">
      {items.map((item, i) => (
        <div key={i} className="diff-virtual__row" style={{ transform: `translateY(${(i + shift) * ROW_ESTIMATE}px)` }}>
          <DiffItemCard item={item} />
        </div>
      ))}
    </div>
  );
}

const median = (samples: number[]) => [...samples].sort((a, b) => a - b)[Math.floor(samples.length / 2)]!;

function time(run: () => void): number {
  const start = performance.now();
  run();
  return performance.now() - start;
}

test("schema diff: a report of 10,000 items", () => {
  const firsts: number[] = [];
  const steps: number[] = [];
  let drawn = 0;
  for (let round = 0; round < ROUNDS; round++) {
    let view!: ReturnType<typeof render>;
    firsts.push(time(() => void (view = render(<Tool />))));
    const scroller = view.container.querySelector<HTMLElement>(".diff-tool__body")!;
    let top = 0;
    Object.defineProperty(scroller, "scrollTop", { configurable: true, get: () => top, set: (v: number) => (top = v) });
    drawn = Math.max(drawn, view.container.querySelectorAll("article").length);
    for (let step = 1; step <= STEPS; step++) {
      steps.push(
        time(() =>
          act(() => {
            top = step * 900 * ROW_ESTIMATE;
            fireEvent.scroll(scroller);
          }),
        ),
      );
    }
    expect(view.container.querySelector('[data-index="9000"]')).not.toBeNull();
    view.unmount();
  }

  const everyFirst: number[] = [];
  const everyStep: number[] = [];
  for (let round = 0; round < ROUNDS; round++) {
    let view!: ReturnType<typeof render>;
    everyFirst.push(time(() => void (view = render(<EveryCard shift={0} />))));
    for (let step = 1; step <= 2; step++) everyStep.push(time(() => view.rerender(<EveryCard shift={step} />)));
    view.unmount();
  }

  const first = median(firsts);
  const step = median(steps);
  const worstStep = Math.max(...steps);
  const reference = median(everyFirst);
  const referenceStep = median(everyStep);
  console.log(
    [
      `schema diff, ${ITEMS} items, jsdom, median of ${ROUNDS} rounds:`,
      `  first render, windowed      ${first.toFixed(1)} ms (${drawn} of ${ITEMS} cards drawn)`,
      `  reference: every card       ${reference.toFixed(1)} ms   ratio ${(first / reference).toFixed(3)} (limit 0.2)`,
      `  scroll step, windowed       ${step.toFixed(1)} ms (worst of ${steps.length}: ${worstStep.toFixed(1)} ms)`,
      `  (every card drawn again: ${referenceStep.toFixed(1)} ms)   ratio ${(worstStep / reference).toFixed(3)} worst step / every card (limit 0.2)`,
    ].join("\n"),
  );
  expect(first / reference).toBeLessThanOrEqual(0.2);
  expect(worstStep / reference).toBeLessThanOrEqual(0.2);
});
