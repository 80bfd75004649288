import { activeJob, jobStore, type JobKind } from "../stores/jobStore";
import { toastStore } from "../stores/toastStore";
import { JobProgress } from "./JobProgress";
import { sendJob, type Checked } from "./jobRequests";
import { runJob } from "../stores/jobStore";

/** Whether the job started last is still running: every start button waits for it. */
export const useJobRunning = () => jobStore((state) => activeJob(state)?.status === "running");

/** The bar of the job started last, labelled with the form's own kind; nothing before the first. */
export function ActiveJobProgress({ kind }: { kind: JobKind }) {
  const job = jobStore(activeJob);
  if (!job) return null;
  return <JobProgress percent={job.status === "completed" ? 100 : 50} kind={kind} status={job.status} error={job.error_message} />;
}

/** Starts the checked request as a job of the kind, or shows the toast that refuses it. */
export function startChecked(kind: JobKind, checked: Checked): void {
  if ("refusal" in checked) {
    toastStore.getState().notify(checked.refusal, "error");
    return;
  }
  void runJob(kind, () => sendJob(checked.request));
}
