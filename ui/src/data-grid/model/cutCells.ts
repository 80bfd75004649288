import * as api from "../../api";
import type { CellValue, ColumnInfo, CutCell } from "../../api/types";
import { rowLocator } from "../../pending-changes/locator";
import type { RowData } from "../../stores/changesStore";

/** How much of a long cell the page receives: its first bytes, beyond which it is cut. */
export const CUT_PREFIX_BYTES = 64 * 1024;

/** The cells of a page that arrived cut, by loaded row and column position, with their whole lengths. */
export interface CutCells {
  lengthOf: (row: number, column: number) => number | undefined;
  count: number;
  /** The loaded rows holding at least one. */
  rows: ReadonlySet<number>;
}

const key = (row: number, column: number) => `${row}:${column}`;

export const NO_CUTS: CutCells = { lengthOf: () => undefined, count: 0, rows: new Set() };

export function cutCellsOf(cells: readonly CutCell[] | undefined): CutCells {
  if (!cells || cells.length === 0) return NO_CUTS;
  const lengths = new Map(cells.map((cell) => [key(cell.row, cell.column), cell.length]));
  return {
    lengthOf: (row, column) => lengths.get(key(row, column)),
    count: cells.length,
    rows: new Set(cells.map((cell) => cell.row)),
  };
}

/** A size as people read it: "812 B", "64 KiB", "20.0 MiB". */
export function sizeText(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${Math.round(bytes / 1024)} KiB`;
  if (bytes < 1024 * 1024 * 1024) return `${(bytes / (1024 * 1024)).toFixed(1)} MiB`;
  return `${(bytes / (1024 * 1024 * 1024)).toFixed(1)} GiB`;
}

/** What the grid says of a cut cell. */
export const cutNote = (length: number) =>
  `Only the first ${sizeText(CUT_PREFIX_BYTES)} of ${sizeText(length)} reached the page`;

/** Reads one loaded cell whole; absent where the page cannot find its row again (query results). */
export type WholeValue = (row: number, column: number) => Promise<CellValue>;

export const CUT_ROWS_REFUSED =
  "some values reached the page cut to their first 64 KiB; export the whole result to a file instead";

/**
 * The rows with each cut cell replaced by its whole value, for the exports and copies that write
 * the values out. `positions[i]` is the loaded row that `rows[i]` is. Without a way to read a cell
 * whole, rows holding a cut cell are refused rather than written short.
 */
export async function wholeRows(
  rows: readonly CellValue[][],
  positions: readonly number[],
  cuts: CutCells,
  whole: WholeValue | undefined,
): Promise<CellValue[][]> {
  if (cuts.count === 0 || !positions.some((row) => cuts.rows.has(row))) return rows as CellValue[][];
  if (!whole) throw new Error(CUT_ROWS_REFUSED);
  return Promise.all(
    rows.map(async (row, i) => {
      const position = positions[i]!;
      if (!cuts.rows.has(position)) return row;
      return Promise.all(
        row.map((value, column) => (cuts.lengthOf(position, column) === undefined ? value : whole(position, column))),
      );
    }),
  );
}

/** Whether a row's locator holds a cut value, which would find another row or none. */
export function keyIsCut(columns: readonly ColumnInfo[], row: number, cuts: CutCells): boolean {
  if (!cuts.rows.has(row)) return false;
  return columns.some((column, index) => column.is_pk && cuts.lengthOf(row, index) !== undefined) ||
    cuts.lengthOf(row, columns.length) !== undefined;
}

/** The row locator of a loaded table row; none where its key arrived cut, which would find another row. */
export const locatorUnlessCut = (
  columns: readonly ColumnInfo[],
  rows: readonly CellValue[][],
  row: number,
  cuts: CutCells,
  dbType: string,
): RowData => (keyIsCut(columns, row, cuts) ? {} : rowLocator(columns, rows[row]!, dbType));

/**
 * A loaded row as the user saw it, which an update or delete of a row located by its position is held to:
 * a cell that arrived cut is left out, since its first bytes are not what the row holds.
 */
export function seenRow(columns: readonly ColumnInfo[], row: readonly CellValue[], position: number, cuts: CutCells): RowData {
  const seen: RowData = {};
  columns.forEach((column, index) => {
    if (cuts.lengthOf(position, index) === undefined) seen[column.name] = row[index] ?? null;
  });
  return seen;
}

/** Reads a cell of a table page whole, in the row its locator finds. */
export function tableWholeValue(
  place: { connectionId: string; schema: string; table: string },
  columns: readonly ColumnInfo[],
  locators: (row: number) => RowData,
): WholeValue {
  return (row, column) => api.getCellValue(place.connectionId, place.schema, place.table, columns[column]!.name, locators(row));
}
