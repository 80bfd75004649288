import { invoke } from "../shell/invoke";
import type { ExportFormat, ExportQueryResult, MultiQueryResult } from "./types";

/** Runs a script statement by statement; the run is recorded in the history. */
export const executeQueryMulti = (
  connectionId: string,
  query: string,
  page?: number | null,
  pageSize?: number | null,
) => invoke<MultiQueryResult>("execute_query_multi", { connectionId, query, page, pageSize });

export const cancelQuery = (connectionId: string) =>
  invoke<null>("cancel_query", { connectionId });

/** Streams the whole result to path, emitting "export-progress" on the way. */
export const exportQueryToFile = (
  connectionId: string,
  sql: string,
  format: ExportFormat,
  path: string,
) => invoke<ExportQueryResult>("export_query_to_file", { connectionId, sql, format, path });
