export interface TableInfo {
  name: string;
  /** Schema (PostgreSQL), database (MySQL) or "main" (SQLite). */
  schema: string;
  table_type: string;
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

export interface QueryResult {
  columns: ColumnInfo[];
  /** One array per row; a table without a primary key adds a row locator at the end. */
  rows: CellValue[][];
  total_rows: number;
  page: number;
  page_size: number;
  execution_time_ms: number | null;
}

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

// Catalog listings whose fields the schema browser defines when it lands.
export type IndexInfo = Record<string, unknown>;
export type ConstraintInfo = Record<string, unknown>;
export type TriggerInfo = Record<string, unknown>;
export type FunctionInfo = Record<string, unknown>;
export type SequenceInfo = Record<string, unknown>;
export type EnumInfo = Record<string, unknown>;
export type ExtensionInfo = Record<string, unknown>;
export type HypertableListResponse = Record<string, unknown>;
export type { SchemaGraph } from "./schemaGraph";
