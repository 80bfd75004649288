import type { CellValue, ColumnInfo } from "../../api/types";

export type ExportFormat = "json" | "csv" | "sql" | "md" | "xlsx";

type RowsToCopy = CellValue[][] | Promise<CellValue[][]>;

/** The file writers and clipboard copies of loaded rows that the grid's menus call. */
export interface GridExports {
  exportRows: (rows: CellValue[][], columns: ColumnInfo[], format: ExportFormat, name: string) => Promise<unknown> | unknown;
  copyRowsJson: (columns: ColumnInfo[], rows: RowsToCopy) => unknown;
  copyRowsCsv: (columns: ColumnInfo[], rows: RowsToCopy) => unknown;
  copyRowsSqlInsert: (schema: string, table: string, columns: ColumnInfo[], rows: RowsToCopy) => unknown;
}

/** Loaded rows as the exports write them: every cell that arrived cut read whole (or refused). */
export type WholeRows = (rows: CellValue[][]) => Promise<CellValue[][]>;

export const EXPORT_ENTRIES: [ExportFormat, string][] = [
  ["json", "JSON"],
  ["csv", "CSV"],
  ["sql", "SQL"],
  ["md", "Markdown"],
  ["xlsx", "Excel"],
];

export const exportedText = (count: number, label: string) =>
  `Exported ${count} ${count === 1 ? "row" : "rows"} as ${label}`;
