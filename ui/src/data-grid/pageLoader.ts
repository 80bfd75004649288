import * as api from "../api";
import { errorText } from "../shell/errorText";
import { catalogStore } from "../stores/catalogStore";
import { changesStore } from "../stores/changesStore";
import { tabIsOn, tabStore, type Tab } from "../stores/tabStore";
import { ruleId } from "./ruleId";
import { pageKeys } from "./selection";
import { selectionStore } from "./selectionStore";
import { smartSort } from "./smartSort";

/** The engine of a saved connection ("" when it is not in the catalog). */
export const dbTypeOf = (connectionId: string) =>
  catalogStore.getState().connections.find((c) => c.id === connectionId)?.db_type ?? "";

// What a page request asked for; a reply to an older question is dropped.
const requestKey = (tab: Tab) =>
  JSON.stringify([tab.target, tab.schema, tab.table, tab.page, tab.pageSize, tab.filterRules, tab.sortRules]);

const activeTab = () => {
  const { tabs, activeTabId } = tabStore.getState();
  return tabs.find((tab) => tab.id === activeTabId);
};

function afterPage(tab: Tab) {
  const data = tab.data!;
  selectionStore.getState().keepOnPage(tab.id, pageKeys(data, dbTypeOf(tab.target!.connectionId)));
  if (tab.smartSortApplied) return;
  const sort = smartSort(data.columns);
  if (!sort) return;
  const store = tabStore.getState();
  store.setSmartSortApplied(tab.id);
  store.setSortRules(tab.id, [{ id: ruleId(), ...sort }]);
}

function applyColumnFilter(tab: Tab) {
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

/**
 * Keeps the active tab's page loaded while the workspace shows; returns the
 * stop. It requests a page when the active tab wants one: a table tab of the
 * open connection and database, loading, without an error, and not already
 * asked. Tab ids start again after a reset, so each loader keeps its own
 * requests, and a stopped one applies no reply.
 */
export function startPageLoader(): () => void {
  const inFlight = new Set<string>();
  let stopped = false;

  const load = (): void => {
    const target = changesStore.getState().openTarget;
    const tab = activeTab();
    if (stopped || !tab || tab.tabType !== "table" || !target || !tabIsOn(tab, target)) return;
    applyColumnFilter(tab);
    const now = activeTab()!;
    if (!now.loading || now.error !== null || inFlight.has(now.id)) return;
    const key = requestKey(now);
    inFlight.add(now.id);
    const answer = (apply: (tab: Tab) => void) => {
      if (stopped) return;
      inFlight.delete(now.id);
      const current = tabStore.getState().tabs.find((t) => t.id === now.id);
      if (current && requestKey(current) === key) apply(current);
      // A tab that changed meanwhile still wants its page.
      load();
    };
    api
      .getTableData(target.connectionId, now.schema, now.table, now.page, now.pageSize, now.filterRules, now.sortRules)
      .then(
        (result) =>
          answer((tab) => {
            tabStore.getState().setTabData(tab.id, result);
            afterPage(tabStore.getState().tabs.find((t) => t.id === tab.id)!);
          }),
        (reason: unknown) => answer((tab) => tabStore.getState().setTabError(tab.id, errorText(reason))),
      );
  };

  const stopTabs = tabStore.subscribe((state, previous) => {
    if (state.activeTabId !== previous.activeTabId) selectionStore.getState().clear();
    load();
  });
  const stopTarget = changesStore.subscribe((state, previous) => {
    if (state.openTarget !== previous.openTarget) load();
  });
  load();
  return () => {
    stopped = true;
    stopTabs();
    stopTarget();
  };
}
