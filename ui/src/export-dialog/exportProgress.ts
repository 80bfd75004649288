/** The payload of an "export-progress" event. */
export interface ExportProgressEvent {
  job_id: string;
  status: "running" | "done" | "error";
  rows: number;
  error: string | null;
}

/**
 * Ties progress events to the dialog's own export. The backend names each
 * export's job with an identifier of its own that the reply does not carry,
 * so the first event seen while an export runs names it; events of any other
 * job, and of jobs followed before, are not ours.
 */
export class ExportJobTracker {
  private jobId: string | null = null;
  private readonly earlier = new Set<string>();
  private following = false;

  /** A new export starts: forget the job of the previous one. */
  start(): void {
    if (this.jobId) this.earlier.add(this.jobId);
    this.jobId = null;
    this.following = true;
  }

  /** The export replied or was left: its later events change nothing. */
  stop(): void {
    this.following = false;
  }

  /** The rows to show for an event, or null when it is not the dialog's export's. */
  accept(event: ExportProgressEvent): number | null {
    if (!this.following || typeof event?.job_id !== "string" || this.earlier.has(event.job_id)) return null;
    this.jobId ??= event.job_id;
    if (event.job_id !== this.jobId) return null;
    return typeof event.rows === "number" ? event.rows : null;
  }
}
