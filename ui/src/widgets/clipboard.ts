import type { CellValue, ColumnInfo } from "../api/types";
import { rowsAsJson } from "../client-export/cellText";
import { csvCopy } from "../client-export/csv";
import { openDbType } from "../client-export/exportRows";
import { insertStatements } from "../client-export/sql";
import { copyText } from "./copyText";

// The three copies of selected rows. Clipboard refusals are left unreported.

export function copyRowsJson(columns: readonly ColumnInfo[], rows: readonly (readonly CellValue[])[]) {
  return copyText(rowsAsJson(columns, rows));
}

export function copyRowsCsv(columns: readonly ColumnInfo[], rows: readonly (readonly CellValue[])[]) {
  return copyText(csvCopy(columns, rows));
}

/** One INSERT line per row, names quoted for the open connection's engine unless dbType says. */
export function copyRowsSqlInsert(
  schema: string,
  table: string,
  columns: readonly ColumnInfo[],
  rows: readonly (readonly CellValue[])[],
  dbType: string = openDbType(),
) {
  return copyText(insertStatements({ schema, table, dbType }, columns, rows).join("\n"));
}
