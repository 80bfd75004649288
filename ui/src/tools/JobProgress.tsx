import { useEffect, useState } from "react";
import type { JobKind, JobStatus } from "../stores/jobStore";

const STATUS_TEXT: Record<JobStatus, string> = { running: "In progress...", completed: "Completed", failed: "Failed" };

export interface JobProgressProps {
  kind: JobKind;
  status: JobStatus;
  error: string | null;
  /** ISO 8601: the elapsed time of a running job counts from here. */
  startedAt: string;
}

/** "m:ss" of whole seconds. */
export const elapsedText = (ms: number) => {
  const seconds = Math.max(0, Math.floor(ms / 1000));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
};

function useElapsed(startedAt: string, running: boolean): string {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!running) return;
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [running]);
  return elapsedText(now - Date.parse(startedAt));
}

/**
 * The state of the job started last: its kind and status, and a bar. The jobs tell no share of
 * their work, so a running job's bar moves without a value, beside the time it has taken; an
 * ended one is full, red when it failed, with the failure's text.
 */
export function JobProgress({ kind, status, error, startedAt }: JobProgressProps) {
  const running = status === "running";
  const failed = status === "failed";
  const elapsed = useElapsed(startedAt, running);
  return (
    <div className="tools-progress">
      <div className="tools-progress__line">
        <span className="tools-progress__kind">{kind.charAt(0).toUpperCase() + kind.slice(1)}</span>
        <span className="tools-progress__status">
          {STATUS_TEXT[status]}
          {running && <span className="tools-progress__elapsed"> {elapsed}</span>}
        </span>
      </div>
      <div
        className="tools-progress__track"
        role="progressbar"
        aria-label={`${kind} progress`}
        aria-valuemin={0}
        aria-valuemax={100}
        {...(running ? { "aria-valuetext": `Running for ${elapsed}` } : { "aria-valuenow": 100 })}
      >
        <div
          className={`tools-progress__fill${failed ? " tools-progress__fill--failed" : ""}${running ? " tools-progress__fill--running" : ""}`}
        />
      </div>
      {failed && error && <p className="tools-progress__error">{error}</p>}
    </div>
  );
}
