// The objects view's list of 10,000 indexes and a 10,000-line source, in jsdom: the windowed
// list's first render and a filter keystroke, and the expanded source, each beside drawing every
// row or line in the same run.
import { act, fireEvent, render } from "@testing-library/react";
import { expect, test } from "vitest";
import { displayName, matchesFilter, type ObjectItem } from "../../ui/src/workspace/items";
import { objectTypeOf } from "../../ui/src/workspace/objectTypes";
import { ObjectRows } from "../../ui/src/objects-view/ObjectsView";
import { SourceLine, SourceViewer } from "../../ui/src/objects-view/SourceViewer";
import { lineNumber } from "../../ui/src/objects-view/sqlTokens";

const COUNT = 10_000;
const ROUNDS = 3;
const indexes: ObjectItem[] = Array.from({ length: COUNT }, (_, i) => ({
  name: `orders_idx_${i}`,
  schema: "public",
  table: "orders",
  definition: `CREATE INDEX orders_idx_${i} ON public.orders USING btree (c${i})`,
  is_unique: false,
  method: "btree",
  columns: [`c${i}`],
  size_bytes: 8192,
  tablespace: null,
}));
const type = objectTypeOf("indexes");
const source = Array.from({ length: COUNT }, (_, i) => `  PERFORM step(${i}, 'label ${i}'); -- step ${i}`).join("\n");

const median = (samples: number[]) => [...samples].sort((a, b) => a - b)[Math.floor(samples.length / 2)]!;
function time(run: () => void): number {
  const start = performance.now();
  run();
  return performance.now() - start;
}
const noop = () => {};

function EveryRow({ items }: { items: ObjectItem[] }) {
  return (
    <ul>
      {items.map((item, i) => (
        <li key={i} className="objects-row">
          <button type="button">{displayName(item)}</button>
          <button type="button" aria-label="actions" />
        </li>
      ))}
    </ul>
  );
}

function EveryLine() {
  const lines = source.split("\n");
  return (
    <div>
      {lines.map((line, i) => (
        <SourceLine key={i} number={lineNumber(i + 1, lines.length)} text={line} />
      ))}
    </div>
  );
}

const rows = (items: ObjectItem[]) => <ObjectRows type={type} items={items} menuKey={null} onOpen={noop} onMenu={noop} />;

test("objects list: 10,000 indexes and a 10,000-line source", () => {
  const first: number[] = [];
  const keystroke: number[] = [];
  const every: number[] = [];
  const expanded: number[] = [];
  const everyLine: number[] = [];
  for (let round = 0; round < ROUNDS; round++) {
    let view!: ReturnType<typeof render>;
    first.push(time(() => void (view = render(rows(indexes)))));
    expect(view.container.querySelectorAll("li").length).toBeLessThan(100);
    keystroke.push(time(() => view.rerender(rows(indexes.filter((item) => matchesFilter(item, "idx_1"))))));
    view.unmount();
    every.push(time(() => void (view = render(<EveryRow items={indexes} />))));
    view.unmount();

    view = render(<SourceViewer source={source} />);
    const button = view.getByRole("button", { name: `Show all ${COUNT} lines…` });
    expanded.push(time(() => act(() => void fireEvent.click(button))));
    expect(view.container.querySelectorAll(".source-viewer__line").length).toBeLessThan(200);
    view.unmount();
    everyLine.push(time(() => void (view = render(<EveryLine />))));
    view.unmount();
  }
  const ratios = {
    first: median(first) / median(every),
    keystroke: median(keystroke) / median(every),
    source: median(expanded) / median(everyLine),
  };
  console.log(
    [
      `objects list, ${COUNT} indexes: first render ${median(first).toFixed(1)} ms, every row ${median(every).toFixed(1)} ms, ratio ${ratios.first.toFixed(3)}`,
      `objects list, filter keystroke ${median(keystroke).toFixed(1)} ms, every row ${median(every).toFixed(1)} ms, ratio ${ratios.keystroke.toFixed(3)}`,
      `source viewer, ${COUNT} lines expanded ${median(expanded).toFixed(1)} ms, every line ${median(everyLine).toFixed(1)} ms, ratio ${ratios.source.toFixed(3)}`,
    ].join("\n"),
  );
  expect(ratios.first).toBeLessThanOrEqual(0.2);
  expect(ratios.keystroke).toBeLessThanOrEqual(0.2);
  expect(ratios.source).toBeLessThanOrEqual(0.2);
  // Drawing every line of the baseline takes long on a busy machine.
}, 600_000);
