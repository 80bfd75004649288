import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { invoke } from "./invoke";
import { BRIDGE_QUIET_LONGEST_WAIT_MS, BRIDGE_QUIET_MS, whenBridgeQuiet } from "./bridgeQuiet";
import { installHeldBridge } from "../test/fakeBridge";
import { setTransport } from "./transport";

// The bridge remembers when its last reply came: each test's fake clock goes on from the last's.
let clock = Date.now();
beforeEach(() => {
  vi.useFakeTimers({ now: clock });
});
afterEach(async () => {
  // Whatever a test left waiting goes, so that the next starts from a quiet bridge.
  setTransport(async () => "false");
  await vi.advanceTimersByTimeAsync(2 * BRIDGE_QUIET_LONGEST_WAIT_MS);
  clock = Date.now();
});

describe("whenBridgeQuiet", () => {
  // Whether the wait is over, looked at after the clock moved.
  function watched(wait: Promise<void>) {
    let over = false;
    void wait.then(() => (over = true));
    return () => over;
  }

  it("is over at once when nothing was sent for a while", async () => {
    const over = watched(whenBridgeQuiet());
    await vi.advanceTimersByTimeAsync(0);
    expect(over()).toBe(true);
  });

  it("waits until a moment after the last reply, so that the replies after a view goes land first", async () => {
    const shell = installHeldBridge();
    const load = invoke("get_tables");
    const over = watched(whenBridgeQuiet());
    await vi.advanceTimersByTimeAsync(3 * BRIDGE_QUIET_MS);
    expect(over()).toBe(false);
    shell.answer([]);
    await load;
    await vi.advanceTimersByTimeAsync(BRIDGE_QUIET_MS - 1);
    expect(over()).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(over()).toBe(true);
  });

  it("is over after a few seconds at the most while a command stays unanswered", async () => {
    const shell = installHeldBridge();
    const query = invoke("run_long_query");
    const over = watched(whenBridgeQuiet());
    await vi.advanceTimersByTimeAsync(BRIDGE_QUIET_LONGEST_WAIT_MS - 1);
    expect(over()).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(over()).toBe(true);
    shell.answer(null);
    await query;
  });
});
