// A closed tab's grid, result and editor become garbage that the page's engine collects only as
// the page allocates more (every 64 MB). Meanwhile the garbage spreads over more of the page
// allocator's pages, and the few objects that outlive it keep those pages with the process after
// the collection. So the page's memory is asked back soon after tabs close: closes in a row share
// one ask, and tabs that keep closing are asked for every so often, never each on its own.
import { releasePageMemory } from "../shell";
import { tabStore, type Tab } from "../stores/tabStore";

/** The ask goes this long after the last close of a row of them… */
export const CLOSED_TABS_QUIET_MS = 500;
/** …or this long after the first, while tabs keep closing. */
export const CLOSED_TABS_LONGEST_WAIT_MS = 1500;

/** Whether a tab of `before` is gone from `after`. */
export function someTabClosed(before: readonly Tab[], after: readonly Tab[]): boolean {
  if (before === after) return false;
  const open = new Set(after.map((tab) => tab.id));
  return before.some((tab) => !open.has(tab.id));
}

/** Asks for the page's memory back after tabs close; returns the stop, which asks at once for closes still waiting. */
export function startClosedTabsRelease(): () => void {
  let quiet: ReturnType<typeof setTimeout> | undefined;
  let longest: ReturnType<typeof setTimeout> | undefined;
  const ask = () => {
    clearTimeout(quiet);
    clearTimeout(longest);
    quiet = longest = undefined;
    void releasePageMemory();
  };
  const stopWatching = tabStore.subscribe((state, previous) => {
    if (!someTabClosed(previous.tabs, state.tabs)) return;
    clearTimeout(quiet);
    quiet = setTimeout(ask, CLOSED_TABS_QUIET_MS);
    longest ??= setTimeout(ask, CLOSED_TABS_LONGEST_WAIT_MS);
  });
  return () => {
    stopWatching();
    if (longest !== undefined) ask();
  };
}
