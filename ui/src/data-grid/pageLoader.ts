import * as api from "../api";
import { errorText } from "../shell/errorText";
import { dbTypeOf } from "../stores/catalogStore";
import { tabIsOn, tabOn, tabStore, type TableTab } from "../stores/tabStore";
import { whenCurrent, workspaceStore, type ReplyOwner } from "../stores/workspaceStore";
import { ruleId } from "./model/ruleId";
import { pageKeys } from "./model/selection";
import { selectionStore } from "./selectionStore";
import { smartSort, sortIsCheap } from "./model/smartSort";

const activeTab = () => {
  const { tabs, activeTabId } = tabStore.getState();
  return tabs.find((tab) => tab.id === activeTabId);
};

/** The reply to one page ask of a table tab lands only while the tab is open on its target and has not asked again. */
const pageOwner = (asked: TableTab): ReplyOwner => ({
  wants: () => {
    const tab = tabOn(asked.id, asked.target);
    return tab?.tabType === "table" && tab.pageAsk === asked.pageAsk;
  },
});

function afterPage(tab: TableTab) {
  const data = tab.data!;
  selectionStore.getState().keepOnPage(tab.id, pageKeys(data, dbTypeOf(tab.target.connectionId)));
  if (tab.smartSortApplied) return;
  const sort = smartSort(data.columns);
  if (!sort) return;
  const store = tabStore.getState();
  store.setSmartSortApplied(tab.id);
  // Otherwise the table stays unsorted: every page would sort all of it.
  if (sortIsCheap(sort.column, data.sort_hints, data.total_rows)) store.setSortRules(tab.id, [{ id: ruleId(), ...sort }]);
}

function applyColumnFilter(tab: TableTab) {
  const wanted = tab.columnFilter;
  if (!wanted) return;
  const store = tabStore.getState();
  const present = tab.filterRules.some((r) => r.column === wanted.column && r.value === wanted.value);
  if (!present) {
    store.setFilterRules(tab.id, [
      ...tab.filterRules,
      { id: ruleId(), column: wanted.column, operator: "contains", value: wanted.value },
    ]);
  }
  store.clearColumnFilter(tab.id);
}

/** The page a table tab waits for: the ask it answers, under the run identifier it was sent with. */
interface PageInFlight {
  pageAsk: number;
  runId: string;
  connectionId: string;
  cancelled: boolean;
}
const pagesInFlight = new Map<string, PageInFlight>();

/** Asks the backend to stop the page a tab waits for; its reply (a failure) ends the loading. */
export function cancelPage(tabId: string): void {
  const page = pagesInFlight.get(tabId);
  if (!page || page.cancelled) return;
  page.cancelled = true;
  // A cancel that stopped nothing (the page was not running yet) may be asked again; the page
  // then arrives, and its own reply says how it ended.
  api.cancelQuery(page.connectionId, page.runId).catch(() => {
    page.cancelled = false;
  });
}

/**
 * Keeps the active tab's page loaded while the workspace shows; returns the
 * stop. It requests a page when the active tab wants one: a table tab of the
 * open connection and database, loading, without an error, and not already
 * asked. A reply lands only for the ask that sent it, in the generation it was
 * sent in; a stopped loader applies none. A tab that asks anew while its page
 * runs (a new sort, filter or page) has that page cancelled and sends its ask
 * when the cancelled one has replied.
 */
export function startPageLoader(): () => void {
  const inFlight = pagesInFlight;
  let stopped = false;

  const load = (): void => {
    const target = workspaceStore.getState().target;
    const tab = activeTab();
    if (stopped || !tab || tab.tabType !== "table" || !target || !tabIsOn(tab, target)) return;
    applyColumnFilter(tab);
    const now = activeTab();
    if (now?.tabType !== "table" || !now.loading || now.error !== null) return;
    const running = inFlight.get(now.id);
    if (running) {
      if (running.pageAsk !== now.pageAsk) cancelPage(now.id);
      return;
    }
    const owner = pageOwner(now);
    const { generation } = target;
    const runId = `page-${ruleId()}`;
    inFlight.set(now.id, { pageAsk: now.pageAsk, runId, connectionId: target.connectionId, cancelled: false });
    // Counting a big table costs far more than its page: the tab counts when it opens, when
    // its filters change and when refreshed, and otherwise shows the total it knows.
    const known = now.data?.total_rows ?? null;
    const countRows = now.countWanted || known === null;
    const answer = (apply: (tab: TableTab) => void) => {
      if (stopped) return;
      if (inFlight.get(now.id)?.runId === runId) inFlight.delete(now.id);
      if (whenCurrent(owner, generation)) apply(now);
      // A tab that asked again meanwhile still wants its page.
      load();
    };
    api
      .getTableData(
        target.connectionId,
        now.schema,
        now.table,
        now.page,
        now.pageSize,
        now.filterRules,
        now.sortRules,
        countRows,
        runId,
        !now.smartSortApplied,
      )
      .then(
        (result) =>
          answer((tab) => {
            tabStore.getState().setTabData(tab.id, { ...result, total_rows: result.total_rows ?? known ?? 0 });
            const shown = tabOn(tab.id, tab.target);
            if (shown?.tabType === "table") afterPage(shown);
          }),
        (reason: unknown) => answer((tab) => tabStore.getState().setTabError(tab.id, errorText(reason))),
      );
  };

  const stopTabs = tabStore.subscribe((state, previous) => {
    if (state.activeTabId !== previous.activeTabId) selectionStore.getState().clear();
    load();
  });
  const stopTarget = workspaceStore.subscribe((state, previous) => {
    if (state.target !== previous.target) load();
  });
  load();
  return () => {
    stopped = true;
    inFlight.clear();
    stopTabs();
    stopTarget();
  };
}
