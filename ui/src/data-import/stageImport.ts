import type { CellValue } from "../api/types";
import { changesStore } from "../stores/changesStore";
import type { ParsedImport } from "./readImport";
import { typedField } from "./typing";

export const SKIP = "<skip>";

/** Header i maps to the table's column i, "<skip>" where the table has fewer. */
export const initialMapping = (headers: readonly string[], columns: readonly string[]) =>
  headers.map((_, i) => columns[i] ?? SKIP);

export interface StagedImport {
  columns: string[];
  rows: CellValue[][];
}

/** The mapped columns in header order, each row's value taken under the first header of that name. */
export function importRows(parsed: ParsedImport, mapping: readonly string[]): StagedImport {
  const mapped = parsed.headers.flatMap((header, i) =>
    mapping[i] && mapping[i] !== SKIP ? [{ source: parsed.headers.indexOf(header), column: mapping[i] }] : [],
  );
  return {
    columns: mapped.map((m) => m.column),
    rows: parsed.rows.map((row) => mapped.map((m) => typedField(row[m.source] ?? ""))),
  };
}

export function stageImport(schema: string, table: string, parsed: ParsedImport, mapping: readonly string[]): string {
  const { columns, rows } = importRows(parsed, mapping);
  return changesStore.getState().addChange({
    type: "bulk_insert",
    schema,
    table,
    columns,
    rows,
    description: `Import ${rows.length.toLocaleString()} rows into ${schema}.${table}`,
  });
}
