import { invoke } from "../shell/invoke";
import type { CellValue, Change, FilterRule, QueryResult, SortRule, UncountedPage } from "./types";

/**
 * One page of a table, with the count of its matching rows unless `countRows` is false; under
 * `runId`, cancelQuery stops it (it then fails with "Query cancelled"). With `sortHints` the
 * reply says what an unasked sort would cost.
 */
export function getTableData(
  connectionId: string,
  schema: string,
  table: string,
  page?: number | null,
  pageSize?: number | null,
  filters?: FilterRule[] | null,
  sorts?: SortRule[] | null,
  countRows?: boolean,
  runId?: string,
  sortHints?: boolean,
) {
  return invoke<QueryResult | UncountedPage>("get_table_data", {
    connectionId,
    schema,
    table,
    page,
    pageSize,
    filters,
    sorts,
    countRows,
    runId,
    sortHints,
  });
}

/** The first `rows` rows of a table with its columns, without counting all of its rows. */
export const getFirstRows = (connectionId: string, schema: string, table: string, rows: number) =>
  invoke<UncountedPage>("get_table_data", { connectionId, schema, table, page: 1, pageSize: rows, countRows: false });

/** One cell whole, in the row that key (the row's locator) finds: for a cell that arrived cut. */
export const getCellValue = (
  connectionId: string,
  schema: string,
  table: string,
  column: string,
  key: Record<string, CellValue>,
) =>
  invoke<CellValue>("get_cell_value", { connectionId, schema, table, column, key });

/** The row that value references through column's foreign key. */
export const getFkPreview = (
  connectionId: string,
  schema: string,
  table: string,
  column: string,
  value: string,
) => invoke<QueryResult>("get_fk_preview", { connectionId, schema, table, column, value });

/** Applies one staged change; a row edit must touch exactly one row. */
export const executeChange = (connectionId: string, change: Change) =>
  invoke<null>("execute_change", { connectionId, change });
