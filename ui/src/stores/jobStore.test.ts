import { beforeEach, describe, expect, it } from "vitest";
import { installFakeBridge } from "../test/fakeBridge";
import { deliverEvent } from "../shell/events";
import { invoke } from "../shell/invoke";
import { activeJob, jobStore, resetJobs, runJob, type JobKind } from "./jobStore";
import { toastStore } from "./toastStore";

const store = () => jobStore.getState();
const toasts = () => toastStore.getState().notifications.map((t) => [t.type, t.message]);
const ended = (job_id: string, status: string, error: string | null = null) =>
  deliverEvent("backup-progress", { job_id, status, progress: status === "completed" ? 1 : null, output_line: null, error });

beforeEach(async () => {
  resetJobs();
  toastStore.setState({ notifications: [] });
  await store().initListener();
});

describe("the job records", () => {
  it("keeps every job oldest first; the last started is the active one", () => {
    store().startJob("a", "dump");
    store().startJob("b", "sync");
    expect(store().jobs.map((j) => [j.id, j.type, j.status, j.error_message, j.completed_at])).toEqual([
      ["a", "dump", "running", null, null],
      ["b", "sync", "running", null, null],
    ]);
    expect(store().activeJobId).toBe("b");
    expect(new Date(store().jobs[0]!.started_at).toISOString()).toBe(store().jobs[0]!.started_at);
  });

  it("changes nothing for an id it does not know", () => {
    store().startJob("a", "dump");
    store().completeJob("x");
    store().failJob("y", "boom");
    expect(store().jobs.map((j) => j.status)).toEqual(["running"]);
    expect(toasts()).toEqual([]);
  });
});

describe("the end of a job", () => {
  it.each<[JobKind, string, string | null, string, string]>([
    ["dump", "completed", null, "success", "Backup completed successfully"],
    ["restore", "completed", null, "success", "Restore completed successfully"],
    ["sync", "completed", null, "success", "Sync completed successfully"],
    ["dump", "failed", "pg_dump: error: no such table", "error", "Backup failed: pg_dump: error: no such table"],
    ["restore", "failed", null, "error", "Restore failed: Unknown error"],
    ["sync", "failed", "", "error", "Sync failed: Unknown error"],
  ])("%s %s (error %j): one toast %s %j", (kind, status, error, type, message) => {
    store().startJob("j", kind);
    ended("j", status, error);
    ended("j", status, error);
    const job = activeJob(store())!;
    expect(job.status).toBe(status);
    expect(job.completed_at).not.toBeNull();
    expect(job.error_message).toBe(status === "failed" ? error || "Unknown error" : null);
    expect(toasts()).toEqual([[type, message]]);
  });

  it("shows a completed job's note after its success", () => {
    store().startJob("j", "sync");
    deliverEvent("backup-progress", {
      job_id: "j",
      status: "completed",
      progress: 1,
      output_line: "The history of system-versioned tables was left out",
      error: null,
    });
    expect(toasts()).toEqual([
      ["success", "Sync completed successfully. The history of system-versioned tables was left out"],
    ]);
  });

  it("ignores events of other statuses", () => {
    store().startJob("j", "dump");
    ended("j", "running");
    expect(activeJob(store())!.status).toBe("running");
    expect(toasts()).toEqual([]);
  });

  it("ends a job once: a second event of another outcome changes nothing", () => {
    store().startJob("j", "dump");
    ended("j", "completed");
    ended("j", "failed", "late");
    expect(activeJob(store())!.status).toBe("completed");
    expect(toasts()).toHaveLength(1);
  });
});

describe("starting a job", () => {
  it("records it under the provisional id, then under the id of the reply", async () => {
    let reply!: (id: string) => void;
    const started = runJob("dump", () => new Promise((resolve) => (reply = resolve)));
    expect(store().activeJobId).toMatch(/^dump-\d+$/);
    reply("real-id");
    await started;
    expect(store().activeJobId).toBe("real-id");
    expect(store().jobs.map((j) => j.id)).toEqual(["real-id"]);
    ended("real-id", "completed");
    expect(toasts()).toEqual([["success", "Backup completed successfully"]]);
  });

  it("fails the provisional job with the text of a refused command", async () => {
    installFakeBridge();
    await runJob("restore", () => invoke<string>("pg_restore", {}));
    const job = activeJob(store())!;
    expect(job.id).toMatch(/^restore-\d+$/);
    expect([job.status, job.error_message]).toEqual(["failed", "Command pg_restore not found"]);
    expect(toasts()).toEqual([["error", "Restore failed: Command pg_restore not found"]]);
  });

  it("applies an end that arrived before the command's reply", async () => {
    installFakeBridge({
      sqlite_dump: () => {
        ended("fast", "failed", "unable to open database file");
        return "fast";
      },
    });
    await runJob("dump", () => invoke<string>("sqlite_dump", {}));
    const job = activeJob(store())!;
    expect([job.id, job.status, job.error_message]).toEqual(["fast", "failed", "unable to open database file"]);
    expect(toasts()).toEqual([["error", "Backup failed: unable to open database file"]]);
  });

  it("keeps the 50 latest early ends only", async () => {
    ended("oldest", "completed");
    for (let n = 0; n < 50; n++) ended(`other-${n}`, "completed");
    store().startJob("p1", "dump");
    store().adoptJobId("p1", "oldest");
    store().startJob("p2", "dump");
    store().adoptJobId("p2", "other-49");
    expect(store().jobs.map((j) => j.status)).toEqual(["running", "completed"]);
  });
});
