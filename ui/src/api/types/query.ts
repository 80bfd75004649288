import type { QueryResult } from "./dbViewer";

export interface StatementNotice {
  statement_index: number;
  kind: "dml" | "ddl" | "error";
  /** An error's lines as psql prints them (a LINE and its caret line among them). */
  text: string;
  affected: number | null;
  /** What the text leaves out of a server's error (its SQLSTATE, the server's source location); absent when nothing. */
  details?: string;
}

export interface MultiQueryResult {
  result_sets: QueryResult[];
  notices: StatementNotice[];
  execution_time_ms: number;
}

export interface QueryHistoryEntry {
  id: string;
  connection_id: string;
  query_text: string;
  execution_time_ms: number | null;
  row_count: number | null;
  status: "success" | "error";
  error_message: string | null;
  executed_at: string;
  favorite: boolean;
}

export interface SavedQueryCommand {
  id: string;
  connection_id: string | null;
  name: string;
  query_text: string;
  /** Empty when none. */
  folder: string;
  created_at: string;
  updated_at: string;
}

/** The record save_query takes; its keys are sent as they are. */
export interface SavedQueryInput {
  connectionId?: string | null;
  name: string;
  queryText: string;
  folder?: string | null;
}

/** Only the keys present are changed. */
export interface UpdateSavedQueryPatch {
  name?: string;
  queryText?: string;
  folder?: string;
}

export type ExportFormat = "csv" | "jsonl" | "json";

export interface ExportQueryResult {
  path: string;
  rows_written: number;
}
