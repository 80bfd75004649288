import { create } from "zustand";
import type { BackupProgressEvent } from "../api/types";
import { errorText } from "../shell/errorText";
import { listen } from "../shell/events";
import { toastStore } from "./toastStore";

export type JobKind = "dump" | "restore" | "sync";
export type JobStatus = "running" | "completed" | "failed";

export interface JobRecord {
  id: string;
  type: JobKind;
  status: JobStatus;
  error_message: string | null;
  /** ISO 8601, UTC. */
  started_at: string;
  completed_at: string | null;
  /** The connection whose form started the job (null for one without): only that form shows it. */
  owner: string | null;
}

/** A completed job may carry a note, such as what it could not take. */
type Outcome = { status: "completed"; note?: string | null } | { status: "failed"; message: string };

export interface JobState {
  /** Every job started since the page loaded, oldest first. */
  jobs: JobRecord[];
  /** The job started last; null before the first. */
  activeJobId: string | null;

  startJob: (id: string, kind: JobKind, owner?: string | null) => void;
  completeJob: (id: string) => void;
  failJob: (id: string, message: string) => void;
  /**
   * The provisional id of a started job becomes the one its command replied with. An end
   * that arrived for that id before the reply applies at once.
   */
  adoptJobId: (provisional: string, id: string) => void;
  /** Subscribes once to the end-of-job events; rejects when the subscription fails. */
  initListener: () => Promise<void>;
}

const LABELS: Record<JobKind, string> = { dump: "Backup", restore: "Restore", sync: "Sync" };
export const UNKNOWN_ERROR = "Unknown error";

/** The toast that reports a job's end. */
export function endMessage(kind: JobKind, outcome: Outcome): string {
  if (outcome.status === "failed") return `${LABELS[kind]} failed: ${outcome.message || UNKNOWN_ERROR}`;
  const done = `${LABELS[kind]} completed successfully`;
  return outcome.note ? `${done}. ${outcome.note}` : done;
}

// A job's event can come before the reply that names the job: the backend starts it first,
// and a missing tool fails it within milliseconds. Such ends wait here for their reply.
const EARLY_ENDS_KEPT = 50;
const earlyEnds = new Map<string, Outcome>();

function keepEarlyEnd(id: string, outcome: Outcome): void {
  earlyEnds.delete(id);
  earlyEnds.set(id, outcome);
  if (earlyEnds.size > EARLY_ENDS_KEPT) earlyEnds.delete(earlyEnds.keys().next().value!);
}

const now = () => new Date().toISOString();

let subscribed: Promise<void> | null = null;

export const jobStore = create<JobState>()((set, get) => {
  // A running job ends once: its record changes and its toast is shown, wherever the user is.
  const end = (id: string, outcome: Outcome) => {
    const job = get().jobs.find((j) => j.id === id);
    if (!job || job.status !== "running") return;
    const ended: JobRecord =
      outcome.status === "completed"
        ? { ...job, status: "completed", completed_at: now() }
        : { ...job, status: "failed", error_message: outcome.message, completed_at: now() };
    set((state) => ({ jobs: state.jobs.map((j) => (j.id === id ? ended : j)) }));
    toastStore.getState().notify(endMessage(job.type, outcome), outcome.status === "completed" ? "success" : "error");
  };

  return {
    jobs: [],
    activeJobId: null,

    startJob: (id, type, owner = null) =>
      set((state) => ({
        jobs: [...state.jobs, { id, type, status: "running", error_message: null, started_at: now(), completed_at: null, owner }],
        activeJobId: id,
      })),
    completeJob: (id) => end(id, { status: "completed" }),
    failJob: (id, message) => end(id, { status: "failed", message }),

    adoptJobId: (provisional, id) => {
      set((state) => ({
        jobs: state.jobs.map((j) => (j.id === provisional ? { ...j, id } : j)),
        activeJobId: state.activeJobId === provisional ? id : state.activeJobId,
      }));
      const early = earlyEnds.get(id);
      if (early) {
        earlyEnds.delete(id);
        end(id, early);
      }
    },

    initListener: () => {
      subscribed ??= listen<BackupProgressEvent>("backup-progress", (event) => {
        let outcome: Outcome;
        if (event.status === "completed") outcome = { status: "completed", note: event.output_line };
        else if (event.status === "failed") outcome = { status: "failed", message: event.error || UNKNOWN_ERROR };
        else return;
        if (get().jobs.some((j) => j.id === event.job_id)) end(event.job_id, outcome);
        else keepEarlyEnd(event.job_id, outcome);
      }).then(
        () => undefined,
        (reason) => {
          subscribed = null;
          throw reason;
        },
      );
      return subscribed;
    },
  };
});

/**
 * Starts a job from the interface: recorded under "{kind}-{ms}" until the command replies with
 * its id; a refused command fails it with the command's text.
 */
export async function runJob(kind: JobKind, send: () => Promise<string>, owner: string | null = null): Promise<void> {
  const provisional = `${kind}-${Date.now()}`;
  const store = jobStore.getState();
  store.startJob(provisional, kind, owner);
  try {
    const id = await send();
    jobStore.getState().adoptJobId(provisional, id);
  } catch (reason) {
    jobStore.getState().failJob(provisional, errorText(reason));
  }
}

/** The job started last, or null. */
export const activeJob = (state: JobState): JobRecord | null =>
  state.activeJobId === null ? null : (state.jobs.find((j) => j.id === state.activeJobId) ?? null);

/** Back to the state at page load; for tests. */
export function resetJobs(): void {
  earlyEnds.clear();
  jobStore.setState({ jobs: [], activeJobId: null });
}
