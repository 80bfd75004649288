import { activeJob, jobStore, type JobKind } from "../stores/jobStore";
import { toastStore } from "../stores/toastStore";
import { JobProgress } from "./JobProgress";
import { sendJob, type Checked } from "./jobRequests";
import { runJob } from "../stores/jobStore";

/** Whether the job started last is still running: every start button waits for it. */
export const useJobRunning = () => jobStore((state) => activeJob(state)?.status === "running");

/**
 * The bar of the job started last, when this form started it (its kind and connection): another
 * form's job, on another engine or connection, is not this form's outcome.
 */
export function ActiveJobProgress({ kind, owner = null }: { kind: JobKind; owner?: string | null }) {
  const job = jobStore(activeJob);
  if (!job || job.type !== kind || job.owner !== owner) return null;
  return <JobProgress kind={kind} status={job.status} error={job.error_message} startedAt={job.started_at} />;
}

/** Starts the checked request as a job of the kind, or shows the toast that refuses it. */
export function startChecked(kind: JobKind, checked: Checked, owner: string | null = null): void {
  if ("refusal" in checked) {
    toastStore.getState().notify(checked.refusal, "error");
    return;
  }
  void runJob(kind, () => sendJob(checked.request), owner);
}
