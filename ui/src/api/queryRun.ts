import { invoke } from "../shell/invoke";
import type { ExportFormat, ExportQueryResult, MultiQueryResult } from "./types";

/**
 * Runs a script statement by statement; the run is recorded in the history. The page names
 * the run with runId, which a cancel can then name.
 */
export const executeQueryMulti = (
  connectionId: string,
  query: string,
  page?: number | null,
  pageSize?: number | null,
  runId?: string,
) => invoke<MultiQueryResult>("execute_query_multi", { connectionId, query, page, pageSize, runId });

/** Cancels the run named runId only; without one, whatever the connection runs. */
export const cancelQuery = (connectionId: string, runId?: string) =>
  invoke<null>("cancel_query", { connectionId, runId });

/** Streams the whole result to path, emitting "export-progress" (carrying runId) on the way. */
export const exportQueryToFile = (
  connectionId: string,
  sql: string,
  format: ExportFormat,
  path: string,
  runId?: string,
) => invoke<ExportQueryResult>("export_query_to_file", { connectionId, sql, format, path, runId });
