import type { JobKind, JobStatus } from "../stores/jobStore";

const STATUS_TEXT: Record<JobStatus, string> = { running: "In progress...", completed: "Completed", failed: "Failed" };

export interface JobProgressProps {
  percent: number;
  kind: JobKind;
  status: JobStatus;
  error: string | null;
}

/** The state of the job started last: its kind, status, a bar and a failure's text. */
export function JobProgress({ percent, kind, status, error }: JobProgressProps) {
  const width = Math.min(100, Math.max(0, percent));
  const failed = status === "failed";
  return (
    <div className="tools-progress">
      <div className="tools-progress__line">
        <span className="tools-progress__kind">{kind.charAt(0).toUpperCase() + kind.slice(1)}</span>
        <span className="tools-progress__status">{STATUS_TEXT[status]}</span>
      </div>
      <div
        className="tools-progress__track"
        role="progressbar"
        aria-label={`${kind} progress`}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={width}
      >
        <div className={`tools-progress__fill${failed ? " tools-progress__fill--failed" : ""}`} style={{ width: `${width}%` }} />
      </div>
      {failed && error && <p className="tools-progress__error">{error}</p>}
    </div>
  );
}
