// The schema-diff tool's list with a 10,000-item report, in jsdom: first render and ten scroll
// steps of the windowed cards, each beside drawing every card in the same run.
import { useState } from "react";
import { expect, test } from "vitest";
import type { DiffItem } from "../../ui/src/api/types";
import { DiffBody, ROW_ESTIMATE } from "../../ui/src/tools/schema-diff/DiffList";
import { DiffItemCard } from "../../ui/src/tools/schema-diff/DiffItemCard";
import { measureWindowed } from "./windowedList";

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
      <DiffBody items={items} scope="" truncated={false} scroller={body} />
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

test("schema diff: a report of 10,000 items", () => {
  const figures = measureWindowed({
    title: `schema diff, ${ITEMS} items`,
    entry: "card",
    total: ITEMS,
    rounds: ROUNDS,
    steps: STEPS,
    windowed: () => <Tool />,
    scroller: ".diff-tool__body",
    drawn: (container) => container.querySelectorAll("article").length,
    scrollTop: (step) => step * 900 * ROW_ESTIMATE,
    reached: (container) => container.querySelector('[data-index="9000"]') !== null,
    every: (shift) => <EveryCard shift={shift} />,
  });
  expect(figures.reachedEnd).toBe(true);
  expect(figures.firstRatio).toBeLessThanOrEqual(0.2);
  expect(figures.stepRatio).toBeLessThanOrEqual(0.2);
});
