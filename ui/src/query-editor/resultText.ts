import type { MultiQueryResult, QueryResult, StatementNotice } from "../api/types";

/** 12.00ms, 2.5s, 1.5m. */
export function formatExecutionTime(ms: number): string {
  if (ms < 1000) return `${ms.toFixed(2)}ms`;
  if (ms < 60_000) return `${(ms / 1000).toFixed(1)}s`;
  return `${(ms / 60_000).toFixed(1)}m`;
}

export const resultHeader = (index: number, totalRows: number) =>
  `Result ${index + 1} — ${totalRows} ${totalRows === 1 ? "row" : "rows"}`;

const ROW_HEIGHT = 28;
const HEADER_HEIGHT = 32;

/** Height of one result set's grid in the list: its rows, held between 160 and 480 pixels. */
export const resultGridHeight = (rows: number) => Math.min(480, Math.max(160, rows * ROW_HEIGHT + HEADER_HEIGHT));

/** One notice line: its statement, its text and the rows it changed when known. */
export function noticeText(notice: StatementNotice): string {
  const affected = notice.affected !== null ? ` (${notice.affected} rows affected)` : "";
  return `Statement ${notice.statement_index + 1} ${notice.text}${affected}`;
}

/** The text the backend gives the statement that the user's cancel stopped. */
export const QUERY_CANCELLED = "Query cancelled";

/** Whether a run was cancelled before any statement gave rows: then there is no page to count. */
export const cancelledWithoutRows = (multi: MultiQueryResult | null | undefined) =>
  !!multi &&
  multi.result_sets.length === 0 &&
  multi.notices.some((notice) => notice.kind === "error" && notice.text === QUERY_CANCELLED);

/** Whether a reply needs the list of every result and notice rather than one grid. */
export const showsResultList = (multi: MultiQueryResult | null | undefined) =>
  !!multi && (multi.result_sets.length > 1 || multi.notices.length > 0);

/** The page the grid shows for a reply: its first result set (with the run's time), or an empty one. */
export function shownResult(multi: MultiQueryResult, page: number, pageSize: number): QueryResult {
  const first = multi.result_sets[0];
  if (first) return { ...first, execution_time_ms: multi.execution_time_ms };
  return { columns: [], rows: [], total_rows: 0, page, page_size: pageSize, execution_time_ms: multi.execution_time_ms };
}

const ENGINE_LABELS: Record<string, string> = {
  postgresql: "PostgreSQL",
  mysql: "MySQL",
  mariadb: "MariaDB",
  sqlite: "SQLite",
  redis: "Redis",
};

export const engineLabel = (dbType: string) => ENGINE_LABELS[dbType] ?? dbType;

/** The Run button's shortcut as the platform writes it. */
export function runShortcut(platform: string): string {
  return /Mac|iPhone|iPad/.test(platform) ? "⌘ ⏎" : "Ctrl Enter";
}
