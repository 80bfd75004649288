import { useEffect, type ReactNode } from "react";
import type { GridExports } from "../data-grid/model/gridExports";
import { dbTypeOf } from "../stores/catalogStore";
import { TableWorkspace } from "../data-grid/TableWorkspace";
import { changesStore } from "../stores/changesStore";
import { tabIsOn, tabStore } from "../stores/tabStore";
import { CodeIcon } from "../widgets/icons";
import { DestructiveQueryDialog, UnsavedQueryDialog } from "./QueryDialogs";
import { QueryTab } from "./QueryTab";
import { keepTabOpen, openQueryTab, requestCloseTab, startQueryTabWatcher } from "./queryTabs";
import "./queryEditor.css";
import { workspaceStore } from "../stores/workspaceStore";

/** The tab bar's "Query" button. */
export function NewQueryTabButton() {
  return (
    <button type="button" className="btn btn--ghost btn--small" aria-label="New query tab" onClick={() => openQueryTab()}>
      <CodeIcon size="0.85rem" />
      Query
    </button>
  );
}

export interface QueryWorkspaceProps {
  /** Drawn after the "Query" button at the tab bar's right end. */
  tabBarEnd?: ReactNode;
  exports?: GridExports;
  /** Shown instead of the table workspace's own words when no tab is open. */
  emptyText?: string;
}

/** The main area with query tabs: the table workspace's tab bar and tabs, and the active query tab under them. */
export function QueryWorkspace({ tabBarEnd, exports, emptyText }: QueryWorkspaceProps) {
  const target = workspaceStore((state) => state.target);
  const active = tabStore((state) => state.tabs.find((tab) => tab.id === state.activeTabId));
  const anyTab = tabStore((state) => state.tabs.some((tab) => tabIsOn(tab, target)));
  useEffect(() => startQueryTabWatcher(), []);
  // A question left open goes with the workspace; the tab stays.
  useEffect(() => keepTabOpen, []);
  const query = active?.tabType === "query" && target && tabIsOn(active, target) ? active : null;

  return (
    <div
      className={`query-workspace${query ? " query-workspace--query" : ""}${emptyText && !anyTab ? " query-workspace--own-empty" : ""}`}
    >
      <TableWorkspace
        tabBarEnd={
          <>
            {target && <NewQueryTabButton />}
            {tabBarEnd}
          </>
        }
        exports={exports}
        onCloseTab={requestCloseTab}
      />
      {emptyText && !anyTab && (
        <div className="viewer-empty query-workspace__empty">
          <p className="viewer-empty__text">{emptyText}</p>
        </div>
      )}
      {query && <QueryTab key={query.id} tab={query} dbType={dbTypeOf(query.target.connectionId)} exports={exports} />}
      <DestructiveQueryDialog />
      <UnsavedQueryDialog />
    </div>
  );
}
