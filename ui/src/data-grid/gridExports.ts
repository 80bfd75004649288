import type { CellValue, ColumnInfo } from "../api/types";

export type ExportFormat = "json" | "csv" | "sql" | "md" | "xlsx";

/** The file writers and clipboard copies of loaded rows that the grid's menus call. */
export interface GridExports {
  exportRows: (rows: CellValue[][], columns: ColumnInfo[], format: ExportFormat, name: string) => Promise<unknown> | unknown;
  copyRowsJson: (columns: ColumnInfo[], rows: CellValue[][]) => unknown;
  copyRowsCsv: (columns: ColumnInfo[], rows: CellValue[][]) => unknown;
  copyRowsSqlInsert: (schema: string, table: string, columns: ColumnInfo[], rows: CellValue[][]) => unknown;
}

export const EXPORT_ENTRIES: [ExportFormat, string][] = [
  ["json", "JSON"],
  ["csv", "CSV"],
  ["sql", "SQL"],
  ["md", "Markdown"],
  ["xlsx", "Excel"],
];

export const exportedText = (count: number, label: string) =>
  `Exported ${count} ${count === 1 ? "row" : "rows"} as ${label}`;
