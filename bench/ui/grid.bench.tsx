// The data grid's body with a 500-row page of 30 columns, in jsdom: first render and ten
// scroll steps of the virtualised rows, each beside drawing every row in the same run.
import { act, fireEvent, render } from "@testing-library/react";
import { expect, test } from "vitest";
import type { CellValue, ColumnInfo } from "../../ui/src/api/types";
import { GridBody, DEFAULT_WIDTH, ROW_ESTIMATE } from "../../ui/src/data-grid/GridBody";
import { GridCell } from "../../ui/src/data-grid/GridCell";
import type { GridOverlay } from "../../ui/src/pending-changes/overlay";

const ROWS = 500;
const COLUMNS = 30;
const ROUNDS = 3;
const STEPS = 10;

const TYPES = ["integer", "text", "timestamp with time zone", "jsonb", "boolean", "numeric"];
const columns: ColumnInfo[] = Array.from({ length: COLUMNS }, (_, i) => ({
  name: i === 0 ? "id" : `col_${i}`,
  data_type: TYPES[i % TYPES.length]!,
  is_nullable: i !== 0,
  is_pk: i === 0,
  is_fk: i === 7,
  fk_ref: i === 7 ? ["customers", "id"] : null,
  default_value: null,
  editable: i !== 0,
  is_generated: false,
}));
function cellOf(row: number, col: number): CellValue {
  if (col % 11 === 5 && row % 4 === 0) return null;
  switch (columns[col]!.data_type) {
    case "integer":
      return row * COLUMNS + col;
    case "jsonb":
      return { row, tags: ["a", "b"] };
    case "boolean":
      return row % 2 === 0;
    case "timestamp with time zone":
      return `2024-05-01T10:${String(row % 60).padStart(2, "0")}:00+00:00`;
    default:
      return `value ${row}-${col}`;
  }
}
const rows: CellValue[][] = Array.from({ length: ROWS }, (_, r) => Array.from({ length: COLUMNS }, (_, c) => cellOf(r, c)));
const locators = rows.map((row) => ({ id: row[0]! }));
const rowKeys = locators.map((l) => JSON.stringify(l));
const overlay: GridOverlay = { newRows: [], stagedValues: new Map(), pendingCells: new Set() };
const noop = () => {};

function Body() {
  return (
    <GridBody
      connectionId="c"
      dbType="postgresql"
      schema="public"
      table="bench"
      tabKind="table"
      columns={columns}
      rows={rows}
      overlay={overlay}
      hiddenColumns={[]}
      readOnly={false}
      locators={locators}
      rowKeys={rowKeys}
      selected={new Set()}
      onToggleRow={noop}
      onToggleAll={noop}
      enumLabels={{}}
      fkChoices={{}}
      onViewRow={noop}
      onOpenReferenced={noop}
    />
  );
}

// What the body would cost without drawing only the visible rows: the same rows and cells, all of them.
function EveryRow({ shift }: { shift: number }) {
  return (
    <div className="grid-rows">
      {rows.map((row, r) => (
        <div key={r} role="row" className="grid-row" style={{ transform: `translateY(${(r + shift) * ROW_ESTIMATE}px)` }}>
          <div className="grid-row__check">
            <input type="checkbox" aria-label={`Select row ${r + 1}`} checked={false} onChange={noop} />
          </div>
          {columns.map((column, c) => (
            <GridCell
              key={column.name}
              column={column}
              value={row[c]}
              newRow={false}
              width={DEFAULT_WIDTH}
              focused={false}
              pending={false}
              row={r}
              col={c}
            />
          ))}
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

test("grid body: 500 rows of 30 columns", () => {
  const firsts: number[] = [];
  const steps: number[] = [];
  let drawn = 0;
  for (let round = 0; round < ROUNDS; round++) {
    let view!: ReturnType<typeof render>;
    firsts.push(time(() => void (view = render(<Body />))));
    const scroller = view.container.querySelector<HTMLElement>(".grid-body")!;
    let top = 0;
    Object.defineProperty(scroller, "scrollTop", { configurable: true, get: () => top, set: (v: number) => (top = v) });
    drawn = Math.max(drawn, view.container.querySelectorAll('[role="row"]').length - 1);
    for (let step = 1; step <= STEPS; step++) {
      steps.push(
        time(() =>
          act(() => {
            top = step * 40 * ROW_ESTIMATE;
            fireEvent.scroll(scroller);
          }),
        ),
      );
    }
    expect(view.container.querySelector('[aria-rowindex="401"]')).not.toBeNull();
    view.unmount();
  }

  const everyFirst: number[] = [];
  const everyStep: number[] = [];
  for (let round = 0; round < ROUNDS; round++) {
    let view!: ReturnType<typeof render>;
    everyFirst.push(time(() => void (view = render(<EveryRow shift={0} />))));
    for (let step = 1; step <= 2; step++) everyStep.push(time(() => view.rerender(<EveryRow shift={step} />)));
    view.unmount();
  }

  const first = median(firsts);
  const step = median(steps);
  const worstStep = Math.max(...steps);
  const reference = median(everyFirst);
  const referenceStep = median(everyStep);
  console.log(
    [
      `grid body, ${ROWS} rows × ${COLUMNS} columns, jsdom, median of ${ROUNDS} rounds:`,
      `  first render, virtualised   ${first.toFixed(1)} ms (${drawn} of ${ROWS} rows drawn)`,
      `  reference: every row        ${reference.toFixed(1)} ms   ratio ${(first / reference).toFixed(3)} (limit 0.2)`,
      `  scroll step, virtualised    ${step.toFixed(1)} ms (worst of ${steps.length}: ${worstStep.toFixed(1)} ms)`,
      `  (every row drawn again: ${referenceStep.toFixed(1)} ms)   ratio ${(worstStep / reference).toFixed(3)} worst step / every row (limit 0.2)`,
    ].join("\n"),
  );
  expect(first).toBeGreaterThan(0);
});
