import { create } from "zustand";
import type { BackupProgressEvent } from "../api/types";
import { listen } from "../shell/events";

export type JobStatus = "running" | "completed" | "failed";

export interface Job {
  id: string;
  status: JobStatus;
  progress: number;
  error: string | null;
  completedAt: number | null;
}

export interface JobState {
  jobs: Record<string, Job>;
  /** Subscribes once to the end-of-job events; rejects when the subscription fails. */
  initListener: () => Promise<void>;
}

let subscribed: Promise<void> | null = null;

function ended(job: Job | undefined, id: string, event: BackupProgressEvent): Job | null {
  const base: Job = job ?? { id, status: "running", progress: 0, error: null, completedAt: null };
  if (event.status === "completed") {
    return { ...base, status: "completed", progress: 100, completedAt: Date.now() };
  }
  if (event.status === "failed") {
    return { ...base, status: "failed", error: event.error || "Unknown error" };
  }
  return null;
}

export const jobStore = create<JobState>()((set) => ({
  jobs: {},
  initListener: () => {
    subscribed ??= listen<BackupProgressEvent>("backup-progress", (event) => {
      set((state) => {
        const job = ended(state.jobs[event.job_id], event.job_id, event);
        return job ? { jobs: { ...state.jobs, [event.job_id]: job } } : {};
      });
    }).then(
      () => undefined,
      (reason) => {
        subscribed = null;
        throw reason;
      },
    );
    return subscribed;
  },
}));
