import { describe, expect, it } from "vitest";
import type { ChangeStatus, PendingChange } from "../stores/changesStore";
import type { JobRecord, JobStatus } from "../stores/jobStore";
import { closeQuestion, closeQuestionText } from "./closeQuestion";

const change = (status: ChangeStatus) => ({ status }) as PendingChange;
const job = (status: JobStatus) => ({ status }) as JobRecord;

describe("closeQuestion", () => {
  it.each([
    { changes: [], jobs: [], asked: null },
    { changes: ["committed", "cancelled"], jobs: ["completed", "failed"], asked: null },
    { changes: ["pending", "committed", "failed"], jobs: [], asked: { changes: 2, jobs: 0 } },
    { changes: ["committed"], jobs: ["running", "completed"], asked: { changes: 0, jobs: 1 } },
    { changes: ["pending"], jobs: ["running", "running"], asked: { changes: 1, jobs: 2 } },
  ] as { changes: ChangeStatus[]; jobs: JobStatus[]; asked: unknown }[])(
    "changes $changes, jobs $jobs → $asked",
    ({ changes, jobs, asked }) => {
      expect(closeQuestion(changes.map(change), jobs.map(job))).toEqual(asked);
    },
  );

  it.each([
    [{ changes: 3, jobs: 0 }, "3 uncommitted change(s)", "Commit them before the window closes, or discard them."],
    [{ changes: 0, jobs: 1 }, "1 job(s) running", "1 job(s) running: closing the window ends them."],
    [
      { changes: 1, jobs: 2 },
      "1 uncommitted change(s)",
      "Commit them before the window closes, or discard them. 2 job(s) running: closing the window ends them.",
    ],
  ])("%o reads %s", (question, title, detail) => {
    expect(closeQuestionText(question)).toEqual({ title, detail });
  });
});
