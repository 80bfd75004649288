// The data grid's body with a 500-row page of 30 columns, in jsdom: first render and ten
// scroll steps of the virtualised rows, each beside drawing every row in the same run.
import { expect, test } from "vitest";
import type { CellValue, ColumnInfo } from "../../ui/src/api/types";
import { GridBody, ROW_ESTIMATE } from "../../ui/src/data-grid/grid/GridBody";
import { GridCell } from "../../ui/src/data-grid/grid/GridCell";
import { DEFAULT_WIDTH } from "../../ui/src/data-grid/grid/GridHeader";
import { emptyOverlay, type GridOverlay } from "../../ui/src/pending-changes/overlay";
import { measureWindowed } from "./windowedList";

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
const overlay: GridOverlay = emptyOverlay();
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
              left={c * DEFAULT_WIDTH}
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

test("grid body: 500 rows of 30 columns", () => {
  const figures = measureWindowed({
    title: `grid body, ${ROWS} rows × ${COLUMNS} columns`,
    entry: "row",
    total: ROWS,
    rounds: ROUNDS,
    steps: STEPS,
    windowed: () => <Body />,
    scroller: ".grid-body",
    // Less the header row.
    drawn: (container) => container.querySelectorAll('[role="row"]').length - 1,
    scrollTop: (step) => step * 40 * ROW_ESTIMATE,
    reached: (container) => container.querySelector('[aria-rowindex="401"]') !== null,
    every: (shift) => <EveryRow shift={shift} />,
  });
  expect(figures.reachedEnd).toBe(true);
  expect(figures.firstRatio).toBeGreaterThan(0);
});
