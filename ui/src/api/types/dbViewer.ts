export interface TableInfo {
  name: string;
  /** Schema (PostgreSQL), database (MySQL) or "main" (SQLite). */
  schema: string;
  /** "BASE TABLE", "VIEW" or "MATERIALIZED VIEW" (PostgreSQL); "TABLE" or "VIEW" (MySQL, SQLite). */
  table_type: string;
  /** A PostgreSQL table whose rows lie in its partitions; absent otherwise. */
  partitioned?: true;
  /** A PostgreSQL partition: its table and the bound it holds there ("FOR VALUES …" or "DEFAULT"); absent otherwise. */
  partition_of?: { schema: string; name: string; bound: string };
}

export interface ColumnInfo {
  name: string;
  data_type: string;
  is_nullable: boolean;
  is_pk: boolean;
  is_fk: boolean;
  /** [referenced table, referenced column]. */
  fk_ref: [string, string] | null;
  default_value: string | null;
  editable: boolean;
  is_generated: boolean;
}

/** SQL NULL is null; other types as the backend converts them. */
export type CellValue = null | boolean | number | string | CellValue[] | { [key: string]: CellValue };

/** A cell the page received cut to its first bytes, and the length in bytes of its whole text. */
export interface CutCell {
  row: number;
  column: number;
  length: number;
}

export interface QueryResult {
  columns: ColumnInfo[];
  /** One array per row; a table without a primary key adds a row locator at the end. */
  rows: CellValue[][];
  total_rows: number;
  page: number;
  page_size: number;
  execution_time_ms: number | null;
  /** The long cells that arrived cut (a text, document or binary value beyond 64 KiB); absent when none. */
  cut_cells?: CutCell[];
  /** What sorting the table unasked would cost; only when the page asked for it. */
  sort_hints?: SortHints;
}

/** The columns that lead an index serving their order, and the catalog's row estimate (null where it keeps none). */
export interface SortHints {
  indexed_columns: string[];
  estimated_rows: number | null;
}

/** A page read without counting the table's rows (a lookup of its first rows): no total. */
export type UncountedPage = Omit<QueryResult, "total_rows"> & { total_rows: null };

export type FilterOperator =
  | "eq"
  | "neq"
  | "gt"
  | "lt"
  | "contains"
  | "starts"
  | "ends"
  | "null"
  | "notnull";

export interface FilterRule {
  id: string;
  column: string;
  operator: FilterOperator;
  value: string;
}

export interface SortRule {
  id: string;
  column: string;
  order: "asc" | "desc";
}

/** A staged edit, tagged by "type"; its variants belong to the data grid. */
export interface Change {
  type: string;
  [field: string]: unknown;
}

/** One index of a PostgreSQL table. */
export interface IndexInfo {
  name: string;
  schema: string;
  table: string;
  /** The server's full CREATE INDEX text. */
  definition: string;
  is_unique: boolean;
  method: string;
  /** Plain columns in key order; expressions are left out. */
  columns: string[];
  size_bytes: number | null;
  /** null for the database's default tablespace. */
  tablespace: string | null;
}

/** A check, unique or exclusion constraint. */
export interface ConstraintInfo {
  name: string;
  schema: string;
  table: string;
  /** "CHECK", "UNIQUE", "EXCLUSION", or the server's letter for another kind. */
  contype: string;
  definition: string;
  deferrable: boolean;
  validated: boolean;
  columns: string[];
}

export interface TriggerInfo {
  name: string;
  /** The schema of the trigger's function. */
  schema: string;
  table_schema: string;
  table_name: string;
  /** The first of INSERT, DELETE, UPDATE, TRUNCATE that fires it, or "UNKNOWN". */
  event_manipulation: string;
  action_timing: "BEFORE" | "AFTER" | "INSTEAD OF";
  action_orientation: "ROW" | "STATEMENT";
  /** The server's full CREATE TRIGGER text. */
  action_statement: string;
  /** "O" enabled, "D" disabled, "R" replica only, "A" always. */
  enabled: string;
}

/** A function ("f") or procedure ("p"). */
export interface FunctionInfo {
  name: string;
  schema: string;
  return_type: string;
  /** Input arguments only. */
  argument_types: string[];
  /** Every argument, output ones included. */
  argument_names: string[];
  /** i, o, b, v, t; empty when every argument is an input one. */
  argument_modes: string[];
  language: string;
  source: string | null;
  kind: string;
}

/** The numbers are decimal text. */
export interface SequenceInfo {
  name: string;
  schema: string;
  start_value: string;
  min_value: string;
  max_value: string;
  increment: string;
  /** "0" for a sequence never used. */
  current_value: string;
  cycle: boolean;
}

export interface EnumInfo {
  name: string;
  schema: string;
  /** In the type's sort order. */
  labels: string[];
}

export interface ExtensionInfo {
  name: string;
  schema: string;
  version: string;
  comment: string | null;
}

export interface HypertableInfo {
  name: string;
  schema: string;
  num_dimensions: number;
  compression_enabled: boolean;
  num_chunks: number;
  total_size_bytes: number | null;
}

export interface HypertableListResponse {
  /** True only on PostgreSQL with TimescaleDB installed. */
  available: boolean;
  /** Why not available; null when it is. */
  reason: string | null;
  items: HypertableInfo[];
}

// The graph's fields are defined with the schema graph.
export type { Cardinality, GraphColumn, Relationship, SchemaGraph, TableNode } from "./schemaGraph";
