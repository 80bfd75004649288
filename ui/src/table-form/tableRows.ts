import type { ColumnInfo } from "../api/types";

/** One row of the column grid. */
export interface GridRow {
  /** Kept only in the interface, so that rows keep their identity while they move. */
  id: string;
  name: string;
  type: string;
  /** Length or precision text, appended to the type in parentheses. */
  params?: string;
  nullable: boolean;
  default: string | null;
  is_pk: boolean;
  auto_increment?: boolean;
  unique?: boolean;
  /** A foreign key was attached in the form, or the column carries one already. */
  fk?: boolean;
}

/** A column as the table was found: the base of the stale check and of the reorder test. */
export interface FoundColumn {
  name: string;
  type: string;
  nullable: boolean;
  default: string | null;
  is_pk: boolean;
}

/** A foreign key of the form, as the builder reads it. */
export interface ForeignKey {
  columns: string[];
  ref_schema: string;
  ref_table: string;
  ref_columns: string[];
  on_delete?: string;
  on_update?: string;
  deferrable?: boolean;
  initially_deferred?: boolean;
}

/** The action of the table form's params. */
export interface TableAction {
  op: "create" | "edit";
  columns: GridRow[];
  old_columns?: FoundColumn[];
  tablespace?: string | null;
  rls?: "disable" | "enable" | "force";
  foreign_keys?: ForeignKey[];
}

export interface TableParams {
  schema: string;
  name: string;
  action: TableAction;
}

let lastRow = 0;
/** A row identifier never given twice while the page lives. */
export const newRowId = () => `row-${++lastRow}`;

/**
 * The first name the form still lacks, said with its field: the table's (in create mode), then
 * each column's by its position. Null when every name is given.
 */
export function missingName(mode: "create" | "edit", tableName: string, rows: readonly { name: string }[]): string | null {
  if (mode === "create" && tableName.trim() === "") return "Table name must not be empty";
  const at = rows.findIndex((row) => row.name.trim() === "");
  return at === -1 ? null : `Column ${at + 1}: name must not be empty`;
}

/** A new row: empty name, text, nullable, no default; the first row of an empty grid is the key. */
export function newRow(firstOfGrid: boolean): GridRow {
  return { id: newRowId(), name: "", type: "text", params: "", nullable: true, default: null, is_pk: firstOfGrid, auto_increment: false, unique: false };
}

/** A column as the explorer loaded it, as the form finds it. */
export const foundColumn = (c: ColumnInfo): FoundColumn => ({
  name: c.name,
  type: c.data_type,
  nullable: c.is_nullable,
  default: c.default_value,
  is_pk: c.is_pk,
});

/** Rows for found columns; a column that already carries a foreign key is marked. */
export function rowsOf(columns: readonly ColumnInfo[]): GridRow[] {
  return columns.map((c) => ({ id: newRowId(), ...foundColumn(c), ...(c.is_fk ? { fk: true } : {}) }));
}

// Integer types that take an auto-increment; where a PostgreSQL create writes a serial type for them.
const SERIAL_OF: Readonly<Record<string, string>> = {
  integer: "serial",
  int: "serial",
  int4: "serial",
  bigint: "bigserial",
  int8: "bigserial",
  smallint: "smallserial",
  int2: "smallserial",
};

/** Whether a row of this type offers "Auto-Increment". */
export const takesAutoIncrement = (type: string) => Object.hasOwn(SERIAL_OF, type.trim().toLowerCase());

export interface RequestContext {
  mode: "create" | "edit";
  sqlite: boolean;
}

/** The column a row becomes in the request. */
export function columnRequest(row: GridRow, { mode, sqlite }: RequestContext): Record<string, unknown> {
  let type = row.type;
  if (mode === "create" && !sqlite && row.auto_increment) type = SERIAL_OF[type.trim().toLowerCase()] ?? type;
  const params = row.params?.trim() ?? "";
  if (params !== "") type = `${type}(${params})`;
  const column: Record<string, unknown> = { name: row.name, type, nullable: row.nullable, default: row.default, is_pk: row.is_pk };
  if (row.unique !== undefined) column.unique = row.unique;
  if (sqlite && row.auto_increment) column.auto_increment = true;
  return column;
}

/** The whole request: the params with the rows mapped; everything else goes along unchanged. */
export function tableRequest(params: TableParams, context: RequestContext): Record<string, unknown> {
  return { ...params, action: { ...params.action, columns: params.action.columns.map((r) => columnRequest(r, context)) } };
}

const names = (columns: readonly { name: string }[]) => columns.map((c) => c.name);

/** An edit that only moves columns: the same names as found, in another order. */
export function isReorder(action: TableAction): boolean {
  const old = action.old_columns;
  if (action.op !== "edit" || !old) return false;
  const now = names(action.columns);
  const before = names(old);
  const sameSet = now.length === before.length && [...now].sort().join("\u0000") === [...before].sort().join("\u0000");
  return sameSet && now.join(",") !== before.join(",");
}

const plainType = (type: string) => type.trim().toLowerCase();

/** Whether the table has changed since the form found it: another count, or a name or type elsewhere. */
export function isStale(found: readonly FoundColumn[], now: readonly FoundColumn[]): boolean {
  if (found.length !== now.length) return true;
  return found.some((c, i) => c.name.trim().toLowerCase() !== now[i]!.name.trim().toLowerCase() || plainType(c.type) !== plainType(now[i]!.type));
}

export const STALE_TEXT = "Table changed since you opened it — re-open to see current state";

/** The refusal of a reorder the table cannot take. */
export const refusalText = (reasons: readonly string[]) =>
  `Cannot reorder: ${reasons.join("; ")}. Use the Query tab with pg_dump for these tables.`;

/** Moves the row at `from` to `to`. */
export function moveRow<T>(rows: readonly T[], from: number, to: number): T[] {
  const next = [...rows];
  const [moved] = next.splice(from, 1);
  next.splice(to, 0, moved!);
  return next;
}
