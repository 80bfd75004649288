import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { QueryResult } from "../api/types";
import { tabStore } from "../stores/tabStore";
import { installFakeBridge, type SentCommand } from "../test/fakeBridge";
import { PG_SHOP, resetQueue } from "../test/queueRecords";
import { CLOSED_TABS_LONGEST_WAIT_MS, CLOSED_TABS_QUIET_MS, someTabClosed, startClosedTabsRelease } from "./closedTabsRelease";

const RELEASE = "plugin:webview|release_memory";
const store = () => tabStore.getState();
const result = { columns: [], rows: [], total_rows: 0, page: 1, page_size: 50, execution_time_ms: 1 } as QueryResult;

let sent: SentCommand[];
let stop: (() => void) | null;
const asks = () => sent.filter(({ cmd }) => cmd === RELEASE).length;
const openTabs = (count: number) => Array.from({ length: count }, (_, i) => store().openTab("public", `t${i}`));

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  store().reset();
  resetQueue(PG_SHOP);
  sent = installFakeBridge({ [RELEASE]: () => true });
  stop = startClosedTabsRelease();
});

afterEach(() => {
  stop?.();
  vi.useRealTimers();
});

describe("someTabClosed", () => {
  const tabs = () => store().tabs;
  it("tells a close from the changes that keep every tab", () => {
    const [a, b] = openTabs(2);
    const both = tabs();
    store().setActiveTab(a!);
    store().setTabData(b!, result);
    store().openQueryTab();
    expect(someTabClosed(both, tabs())).toBe(false);
    expect(someTabClosed(both, both)).toBe(false);
    const all = tabs();
    store().closeTab(a!);
    expect(someTabClosed(all, tabs())).toBe(true);
    expect(someTabClosed(all, [])).toBe(true);
  });
});

describe("the page's memory after tabs close", () => {
  it("is asked back once after closes in a row, counted from the last", async () => {
    const ids = openTabs(3);
    for (const id of ids) {
      store().closeTab(id);
      await vi.advanceTimersByTimeAsync(CLOSED_TABS_QUIET_MS - 100);
    }
    expect(asks()).toBe(0);
    await vi.advanceTimersByTimeAsync(100);
    expect(asks()).toBe(1);
    await vi.advanceTimersByTimeAsync(10 * CLOSED_TABS_LONGEST_WAIT_MS);
    expect(asks()).toBe(1);
  });

  it("is not asked for while tabs only open, change and switch", async () => {
    const [a, b] = openTabs(2);
    const query = store().openQueryTab();
    store().setTabQuery(query, "SELECT 1");
    store().setTabData(a!, result);
    store().setActiveTab(b!);
    store().setPage(b!, 2);
    await vi.advanceTimersByTimeAsync(10 * CLOSED_TABS_LONGEST_WAIT_MS);
    expect(asks()).toBe(0);
  });

  it("is asked for within the longest wait while tabs keep closing, and once after the last", async () => {
    const gap = CLOSED_TABS_QUIET_MS / 2;
    const closes = Math.ceil((1.5 * CLOSED_TABS_LONGEST_WAIT_MS) / gap);
    const ids = openTabs(closes);
    const askedAt: number[] = [];
    for (let i = 0; i < closes; i++) {
      store().closeTab(ids[i]!);
      const before = asks();
      await vi.advanceTimersByTimeAsync(gap);
      if (asks() > before) askedAt.push((i + 1) * gap);
    }
    expect(askedAt).toEqual([CLOSED_TABS_LONGEST_WAIT_MS]);
    const during = asks();
    await vi.advanceTimersByTimeAsync(CLOSED_TABS_QUIET_MS);
    expect(asks()).toBe(during + 1);
  });

  it.each([
    ["asks at once when closes wait", true, 1],
    ["asks nothing when none waits", false, 0],
  ])("stopped, %s", async (_, closeFirst, expected) => {
    const [a] = openTabs(1);
    if (closeFirst) store().closeTab(a!);
    stop!();
    stop = null;
    await vi.advanceTimersByTimeAsync(0);
    expect(asks()).toBe(expected);
    // Stopped, it no longer follows the tabs.
    store().reset();
    await vi.advanceTimersByTimeAsync(10 * CLOSED_TABS_LONGEST_WAIT_MS);
    expect(asks()).toBe(expected);
  });
});
