import type { QueryHistoryEntry, SavedQueryCommand } from "../api/types";

const STAMP = "2026-01-01T00:00:00+00:00";

export function historyEntry(fields: Partial<QueryHistoryEntry> & { id: string }): QueryHistoryEntry {
  return {
    connection_id: "c1",
    query_text: `SELECT ${fields.id}`,
    execution_time_ms: 3,
    row_count: 1,
    status: "success",
    error_message: null,
    executed_at: STAMP,
    favorite: false,
    ...fields,
  };
}

export function savedQuery(fields: Partial<SavedQueryCommand> & { id: string }): SavedQueryCommand {
  return {
    connection_id: "c1",
    name: fields.id,
    query_text: `SELECT ${fields.id}`,
    folder: "",
    created_at: STAMP,
    updated_at: STAMP,
    ...fields,
  };
}

/** A promise with its settle functions outside, to answer a command when a test says so. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
