import { isUncommitted, type PendingChange } from "../stores/changesStore";
import type { JobRecord } from "../stores/jobStore";

/** What a close of the window would throw away: changes not committed, jobs still running. */
export interface CloseQuestion {
  changes: number;
  jobs: number;
}

/** What closing now would lose; null when the window may close without a word. */
export function closeQuestion(queue: readonly PendingChange[], jobs: readonly JobRecord[]): CloseQuestion | null {
  const changes = queue.filter(isUncommitted).length;
  const running = jobs.filter((job) => job.status === "running").length;
  return changes === 0 && running === 0 ? null : { changes, jobs: running };
}

/** The dialog's title and the line under it. */
export function closeQuestionText(question: CloseQuestion): { title: string; detail: string } {
  const jobsLine = question.jobs > 0 ? `${question.jobs} job(s) running: closing the window ends them.` : "";
  if (question.changes === 0) return { title: `${question.jobs} job(s) running`, detail: jobsLine };
  const changesLine = "Commit them before the window closes, or discard them.";
  return {
    title: `${question.changes} uncommitted change(s)`,
    detail: jobsLine ? `${changesLine} ${jobsLine}` : changesLine,
  };
}
