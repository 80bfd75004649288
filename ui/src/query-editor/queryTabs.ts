// The query tabs' runs and texts, kept outside React: components draw what
// the tab store holds and call these.
import { create } from "zustand";
import * as api from "../api";
import { errorText } from "../shell/errorText";
import { queryHistoryStore } from "../stores/queryHistoryStore";
import { ruleId } from "../data-grid/model/ruleId";
import { hasUnsavedText, tabIsOn, tabOn, tabStore, type Tab } from "../stores/tabStore";
import { ALWAYS, whenCurrent, workspaceStore, type ChangeTarget, type ReplyOwner } from "../stores/workspaceStore";
import { toastStore } from "../stores/toastStore";
import type { SqlEditorController } from "../sql-editor/types";
import { dbTypeOf } from "../stores/catalogStore";
import { formatterDialect } from "./queryText";
import { shownResult } from "./resultText";

/** What the query view asks the user about: the text awaiting a yes, and its first statement that changes the database. */
export const queryConfirmStore = create<{ pending: string | null; statement: string | null }>()(() => ({
  pending: null,
  statement: null,
}));

// The statement reader loads with the first run, not with the page.
const statementReader = () => import("./sqlStatements");
const dialectOfTab = (tab: Tab) =>
  statementReader().then(({ dialectOf }) => dialectOf(dbTypeOf(tab.target.connectionId)));

const editors = new Map<string, SqlEditorController>();

/** The mounted editor of a tab, or null when it goes. */
export function attachEditor(tabId: string, controller: SqlEditorController | null): void {
  if (controller) editors.set(tabId, controller);
  else editors.delete(tabId);
}

const findTab = (id: string) => tabStore.getState().tabs.find((tab) => tab.id === id);
const activeQueryTab = () => {
  const { tabs, activeTabId } = tabStore.getState();
  const tab = tabs.find((t) => t.id === activeTabId);
  return tab?.tabType === "query" ? tab : undefined;
};

/** The tab's text as it stands in its editor (the store follows it a moment behind). */
export function currentText(tabId: string): string {
  const tab = findTab(tabId);
  return editors.get(tabId)?.getText() ?? (tab?.tabType === "query" ? tab.query : "");
}

/** Replaces a tab's text, in its editor when it has one. */
export function setQueryText(tabId: string, text: string): void {
  tabStore.getState().setTabQuery(tabId, text);
  editors.get(tabId)?.setText(text);
}

// The text of each tab's newest run, for a page change to fetch again.
const lastTexts = new Map<string, string>();

/** Whether a run of the tab is waiting for its reply. */
export const isRunning = (tabId: string) => {
  const tab = findTab(tabId);
  return tab?.tabType === "query" && tab.runId !== null;
};

/** A run's identifier: sent with it, so that a cancel stops this run and no other. */
const newRunId = () => `run-${ruleId()}`;

/** The reply of a run lands only in its own tab, still open on its target and still waiting for that run. */
const runOwner = (tabId: string, target: ChangeTarget, runId: string): ReplyOwner => ({
  wants: () => {
    const tab = tabOn(tabId, target);
    return tab?.tabType === "query" && tab.runId === runId;
  },
});

/**
 * Runs text in a query tab with its page and page size. Only the newest run
 * of a tab lands there: replies may come back out of order, and a tab closed,
 * or a workspace switched or left meanwhile, takes none.
 */
export async function runInTab(tabId: string, text: string): Promise<void> {
  const tab = findTab(tabId);
  const open = workspaceStore.getState().target;
  if (!tab || tab.tabType !== "query" || !open || !tabIsOn(tab, open)) return;
  const { target, page, pageSize } = tab;
  const runId = newRunId();
  const owner = runOwner(tabId, target, runId);
  lastTexts.set(tabId, text);
  tabStore.getState().startRun(tabId, runId);
  try {
    const reply = await api.executeQueryMulti(target.connectionId, text, page, pageSize, runId);
    if (whenCurrent(owner, open.generation)) {
      tabStore.getState().setQueryResult(tabId, shownResult(reply, page, pageSize), reply);
    }
    const { changesTree } = await statementReader();
    if (changesTree(text, await dialectOfTab(tab)) && whenCurrent(ALWAYS, open.generation)) {
      void workspaceStore.getState().refreshTree();
    }
  } catch (reason) {
    if (whenCurrent(owner, open.generation)) tabStore.getState().setTabError(tabId, errorText(reason));
  } finally {
    queryHistoryStore.getState().invalidateHistory(target.connectionId);
    // A reply that could not land still ends its own wait (the tab may have gone quiet in another generation).
    tabStore.getState().endRun(tabId, runId);
  }
}

/**
 * Run: the active query tab's trimmed text, after a confirmation naming its first statement
 * that changes the database, when one does.
 */
export async function requestRun(): Promise<void> {
  const tab = activeQueryTab();
  if (!tab) return;
  const text = currentText(tab.id).trim();
  if (!text) return;
  const { firstDestructive } = await statementReader();
  const statement = firstDestructive(text, await dialectOfTab(tab));
  if (statement !== null) queryConfirmStore.setState({ pending: text, statement });
  else await runInTab(tab.id, text);
}

/** The confirmation's Execute: runs in whichever query tab is active now. */
export function confirmRun(): void {
  const text = queryConfirmStore.getState().pending;
  queryConfirmStore.setState({ pending: null, statement: null });
  const tab = activeQueryTab();
  if (text && tab) void runInTab(tab.id, text);
}

export const dismissRun = () => queryConfirmStore.setState({ pending: null, statement: null });

/** Re-run: the tab's trimmed text at once, without the confirmation. */
export function rerun(tabId: string): void {
  const text = currentText(tabId).trim();
  if (text) void runInTab(tabId, text);
}

/** A new query tab, active, on the connection open now. */
export const openQueryTab = () => tabStore.getState().openQueryTab();

/** From the history: into the active query tab, or a new one when another kind is active. */
export function loadIntoEditor(text: string): void {
  const tab = activeQueryTab();
  if (tab) {
    setQueryText(tab.id, text);
    return;
  }
  const id = openQueryTab();
  requestAnimationFrame(() => setQueryText(id, text));
}

/** From the history: a new tab with the text, run as Run runs it. */
export function runFromHistory(text: string): void {
  const id = openQueryTab();
  requestAnimationFrame(() => {
    setQueryText(id, text);
    void requestRun();
  });
}

/**
 * Cancel: asks the backend to stop the tab's own run; the run ends with its own reply, whose
 * notice says that it was cancelled (a run that ended before the request reached it was not),
 * so only a refused request is told here.
 */
export async function cancelRun(tabId: string): Promise<void> {
  const tab = findTab(tabId);
  if (tab?.tabType !== "query" || tab.runId === null) return;
  try {
    await api.cancelQuery(tab.target.connectionId, tab.runId);
  } catch (reason) {
    toastStore.getState().notify(errorText(reason), "error");
  }
}

/** Format: the text through the SQL formatter in the engine's dialect; a failure changes nothing. */
export async function formatTab(tabId: string, engine: string): Promise<void> {
  const text = currentText(tabId);
  try {
    const { format } = await import("sql-formatter");
    setQueryText(tabId, format(text, { language: formatterDialect(engine) }));
  } catch {
    // Text the formatter cannot read stays as it is.
  }
}

/**
 * A page or page-size change marks a query tab loading. When its last run
 * gave rows only (no notice), that run is sent again for the new page;
 * otherwise the page waits for the next run, and the tab stops loading.
 */
export function settlePageChange(tab: Tab): void {
  if (tab.tabType !== "query" || !tab.loading || tab.runId !== null) return;
  const lastText = lastTexts.get(tab.id);
  const multi = tab.multi;
  if (lastText && multi && multi.notices.length === 0 && multi.result_sets.length > 0) {
    void runInTab(tab.id, lastText);
  } else {
    tabStore.getState().endTabLoading(tab.id);
  }
}

/** The query tab whose closing waits for the user's yes, since its editor holds text not saved. */
export const closeConfirmStore = create<{ tabId: string | null }>()(() => ({ tabId: null }));

/** Closes a tab; a query tab whose editor holds text not saved asks first. */
export function requestCloseTab(tabId: string): void {
  const tab = findTab(tabId);
  if (tab?.tabType === "query" && hasUnsavedText(tab, currentText(tabId))) closeConfirmStore.setState({ tabId });
  else tabStore.getState().closeTab(tabId);
}

/** The question's yes: the tab goes, and its text with it. */
export function confirmCloseTab(): void {
  const { tabId } = closeConfirmStore.getState();
  closeConfirmStore.setState({ tabId: null });
  if (tabId) tabStore.getState().closeTab(tabId);
}

export const keepTabOpen = () => closeConfirmStore.setState({ tabId: null });

/** Watches the query tabs for page changes while the workspace is shown; returns the stop. */
export function startQueryTabWatcher(): () => void {
  const check = () => {
    for (const tab of tabStore.getState().tabs) settlePageChange(tab);
  };
  check();
  return tabStore.subscribe(check);
}

/** Forgets the runs and editors of closed tabs. */
export function forgetClosedTabs(): void {
  const open = new Set(tabStore.getState().tabs.map((tab) => tab.id));
  for (const id of lastTexts.keys()) if (!open.has(id)) lastTexts.delete(id);
  for (const id of editors.keys()) if (!open.has(id)) editors.delete(id);
}

/** Whether anything of the tab is kept here: its editor or its last run's text. */
export const remembersTab = (tabId: string) => editors.has(tabId) || lastTexts.has(tabId);

// A tab closed while its view is not drawn (the workspace left) is forgotten all the same.
tabStore.subscribe((state, previous) => {
  if (state.tabs !== previous.tabs) forgetClosedTabs();
});
