import type { CellValue, ColumnInfo } from "../api/types";
import { rowsAsJson } from "../client-export/cellText";
import { csvCopy } from "../client-export/csv";
import { openDbType } from "../client-export/exportRows";
import { insertStatements } from "../client-export/sql";
import { copyText } from "./copyText";

// The three copies of selected rows. Clipboard refusals are left unreported. Rows still being
// read (cells that arrived cut) are handed to the clipboard as the text to come.

type Rows = readonly (readonly CellValue[])[];
const textOf = (rows: Rows | Promise<Rows>, write: (rows: Rows) => string) =>
  rows instanceof Promise ? rows.then(write) : write(rows);

export function copyRowsJson(columns: readonly ColumnInfo[], rows: Rows | Promise<Rows>) {
  return copyText(textOf(rows, (r) => rowsAsJson(columns, r)));
}

export function copyRowsCsv(columns: readonly ColumnInfo[], rows: Rows | Promise<Rows>) {
  return copyText(textOf(rows, (r) => csvCopy(columns, r)));
}

/** One INSERT line per row, names quoted for the open connection's engine unless dbType says. */
export function copyRowsSqlInsert(
  schema: string,
  table: string,
  columns: readonly ColumnInfo[],
  rows: Rows | Promise<Rows>,
  dbType: string = openDbType(),
) {
  return copyText(textOf(rows, (r) => insertStatements({ schema, table, dbType }, columns, r).join("\n")));
}
