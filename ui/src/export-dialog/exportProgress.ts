/** The payload of an "export-progress" event. */
export interface ExportProgressEvent {
  job_id: string;
  /** The run identifier the page sent with the export, when it sent one. */
  run_id?: string;
  status: "running" | "done" | "error";
  rows: number;
  error: string | null;
}

/** The rows to show for an event, or null when it is not the progress of the export named runId. */
export function progressRows(event: ExportProgressEvent, runId: string | null): number | null {
  if (runId === null || event?.run_id !== runId) return null;
  return typeof event.rows === "number" ? event.rows : null;
}
