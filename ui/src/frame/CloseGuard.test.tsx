import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { deliverEvent } from "../shell/events";
import { changesStore } from "../stores/changesStore";
import { jobStore } from "../stores/jobStore";
import { installFakeBridge, type SentCommand } from "../test/fakeBridge";
import { resetQueue } from "../test/queueRecords";
import { resetStores } from "../test/resetStores";
import { CloseGuard } from "./CloseGuard";

/** The window's side: guard and answers recorded; execute_change refuses the sql named. */
function bridge(refused = ""): SentCommand[] {
  return installFakeBridge({
    "plugin:window|guard_close": () => null,
    "plugin:window|answer_close": () => null,
    execute_change: (args) => {
      if ((args.change as { sql?: string }).sql === refused) throw "new row violates check constraint";
      return null;
    },
  });
}

const windowCalls = (sent: SentCommand[]) =>
  sent.filter((s) => s.cmd.startsWith("plugin:window|")).map((s) => [s.cmd.split("|")[1], s.args]);
const stage = (sql: string) => act(() => void changesStore.getState().addChange({ type: "ddl", sql }));
const askClose = () => act(() => deliverEvent("close-requested", {}));

beforeEach(() => {
  resetStores();
  resetQueue();
  jobStore.setState({ jobs: [], activeJobId: null });
});

describe("closing the window", () => {
  it("is guarded while changes wait, and a close then asks; Cancel keeps the window", async () => {
    const sent = bridge();
    render(<CloseGuard />);
    expect(windowCalls(sent)).toEqual([]);
    stage("CREATE TABLE a (x int)");
    stage("CREATE TABLE b (x int)");
    await waitFor(() => expect(windowCalls(sent)).toEqual([["guard_close", { guarded: true }]]));
    askClose();
    expect(screen.getByRole("dialog", { name: "2 uncommitted change(s)" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(windowCalls(sent).at(-1)).toEqual(["answer_close", { close: false }]));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(changesStore.getState().changesQueue).toHaveLength(2);

    act(() => changesStore.getState().clearChanges());
    await waitFor(() => expect(windowCalls(sent).at(-1)).toEqual(["guard_close", { guarded: false }]));
  });

  it("Discard closes without sending anything", async () => {
    const sent = bridge();
    render(<CloseGuard />);
    stage("CREATE TABLE a (x int)");
    askClose();
    fireEvent.click(screen.getByRole("button", { name: "Discard" }));
    await waitFor(() => expect(windowCalls(sent).at(-1)).toEqual(["answer_close", { close: true }]));
    expect(sent.some((s) => s.cmd === "execute_change")).toBe(false);
  });

  it("Commit sends the changes, a refused one again too, and closes once nothing is left", async () => {
    const sent = bridge();
    render(<CloseGuard />);
    stage("CREATE TABLE a (x int)");
    act(() => changesStore.getState().markChangeFailed("ch-1", "refused before"));
    stage("CREATE TABLE b (x int)");
    askClose();
    fireEvent.click(screen.getByRole("button", { name: "Commit" }));
    await waitFor(() => expect(windowCalls(sent).at(-1)).toEqual(["answer_close", { close: true }]));
    expect(sent.filter((s) => s.cmd === "execute_change").map((s) => (s.args.change as { sql: string }).sql)).toEqual([
      "CREATE TABLE a (x int)",
      "CREATE TABLE b (x int)",
    ]);
  });

  it("a refused commit keeps the window, and the refused change in the queue", async () => {
    const sent = bridge("CREATE TABLE b (x int)");
    render(<CloseGuard />);
    stage("CREATE TABLE a (x int)");
    stage("CREATE TABLE b (x int)");
    askClose();
    fireEvent.click(screen.getByRole("button", { name: "Commit" }));
    await waitFor(() => expect(windowCalls(sent).at(-1)).toEqual(["answer_close", { close: false }]));
    expect(changesStore.getState().changesQueue.map((c) => c.status)).toEqual(["committed", "failed"]);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("a running job guards the close too, which then offers only Close and Cancel", async () => {
    const sent = bridge();
    render(<CloseGuard />);
    act(() => jobStore.getState().startJob("job-1", "dump"));
    await waitFor(() => expect(windowCalls(sent)).toEqual([["guard_close", { guarded: true }]]));
    askClose();
    screen.getByRole("dialog", { name: "1 job(s) running" });
    expect(screen.queryByRole("button", { name: "Commit" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    await waitFor(() => expect(windowCalls(sent).at(-1)).toEqual(["answer_close", { close: true }]));
  });
});
