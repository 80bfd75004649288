import type { CellValue, ColumnInfo } from "../api/types";
import { saveGeneratedFile } from "../shell/saveGeneratedFile";
import { catalogStore } from "../stores/catalogStore";
import { changesStore } from "../stores/changesStore";
import { rowsAsJson } from "./cellText";
import { csvFile } from "./csv";
import { markdownFile } from "./markdown";
import { sqlFile } from "./sql";
import { xlsxFile } from "./xlsx";
import { workspaceStore } from "../stores/workspaceStore";

export type ExportFormat = "csv" | "json" | "sql" | "md" | "xlsx";

export interface ExportSource {
  /** Schema and table for the SQL file's statements; the name alone stands for the table otherwise. */
  schema?: string | null;
  table?: string;
  /** The engine whose quoting the SQL file follows; the open connection's when left out. */
  dbType?: string;
}

/** The engine of the connection open now, for quoting; PostgreSQL's rules when none is. */
export function openDbType(): string {
  const open = workspaceStore.getState().target;
  const connection = open && catalogStore.getState().connections.find((c) => c.id === open.connectionId);
  return connection?.db_type ?? "postgresql";
}

/** The file's bytes (text as UTF-8 without byte-order mark); null for a format not known. */
export function exportFileBytes(
  rows: readonly (readonly CellValue[])[],
  columns: readonly ColumnInfo[],
  format: string,
  name: string,
  source: ExportSource = {},
): Uint8Array | null {
  const text = (value: string) => new TextEncoder().encode(value);
  switch (format) {
    case "csv":
      return text(csvFile(columns, rows));
    case "json":
      return text(rowsAsJson(columns, rows));
    case "md":
      return text(markdownFile(columns, rows));
    case "xlsx":
      return xlsxFile(columns, rows);
    case "sql": {
      const target = { schema: source.schema, table: source.table ?? name, dbType: source.dbType ?? openDbType() };
      return text(sqlFile(name, target, columns, rows));
    }
    default:
      return null;
  }
}

/**
 * Writes the rows as "{name}.{format}" where the user picks in the save
 * dialog. Resolves false when nothing was written (dialog cancelled, format
 * not known), so that the caller reports no success; a failure throws.
 */
export async function exportRows(
  rows: readonly (readonly CellValue[])[],
  columns: readonly ColumnInfo[],
  format: string,
  name: string,
  source: ExportSource = {},
): Promise<boolean> {
  const bytes = exportFileBytes(rows, columns, format, name, source);
  if (!bytes) return false;
  return saveGeneratedFile(`${name}.${format}`, bytes);
}
