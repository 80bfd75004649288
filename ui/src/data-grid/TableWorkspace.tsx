import { lazy, Suspense, useCallback, useEffect, useMemo, useState } from "react";
import { changesStore } from "../stores/changesStore";
import { settingsStore } from "../stores/settingsStore";
import { tabIsOn, tabStore } from "../stores/tabStore";
import { useAutoRefresh } from "./autoRefresh";
import type { GridExports } from "./model/gridExports";
import { dbTypeOf } from "../stores/catalogStore";
import { startClosedTabsRelease } from "./closedTabsRelease";
import { startPageLoader } from "./pageLoader";
import { TabBar } from "./TabBar";
import { TableTab } from "./TableTab";
import "./dataGrid.css";
import { workspaceStore } from "../stores/workspaceStore";

// The forms' code loads the first time a form tab is shown.
const FormTabView = lazy(() => import("./FormTabView"));
// So does the objects view's detail panel.
const ObjectPanel = lazy(() => import("../objects-view/panels/ObjectPanel"));

const closeTab = (id: string) => tabStore.getState().closeTab(id);

const READ_ONLY_TYPES = new Set(["VIEW", "MATERIALIZED VIEW"]);

export interface TableWorkspaceProps {
  /** Drawn at the right end of the tab bar (the changes queue). */
  tabBarEnd?: React.ReactNode;
  exports?: GridExports;
  /** A tab's close button: closes it unless told otherwise. */
  onCloseTab?: (id: string) => void;
}

/** The main area: the tabs of the open connection and database, and the active one. */
export function TableWorkspace({ tabBarEnd, exports, onCloseTab = closeTab }: TableWorkspaceProps) {
  const allTabs = tabStore((state) => state.tabs);
  const activeTabId = tabStore((state) => state.activeTabId);
  const tables = workspaceStore((state) => state.tables);
  const target = workspaceStore((state) => state.target);
  // The auto-refresh choice belongs to the toolbar, read from the settings when first shown.
  const [interval, setRefreshInterval] = useState(() => settingsStore.getState().settings?.table_refresh_rate ?? 0);

  // Enum labels and foreign-key options belong to the open target and go with it.
  useEffect(() => startPageLoader(), []);
  useEffect(() => startClosedTabsRelease(), []);

  // Tabs of another connection or database wait, unseen and unloaded, for theirs to open again;
  // the store keeps the active one on the open connection and database.
  const tabs = useMemo(() => allTabs.filter((tab) => tabIsOn(tab, target)), [allTabs, target]);
  const active = tabs.find((tab) => tab.id === activeTabId) ?? null;

  const refresh = useCallback((id: string) => tabStore.getState().refreshTab(id), []);
  useAutoRefresh(interval, active?.tabType === "table" ? active.id : null, active?.loading ?? true, refresh);

  if (!target || !active) {
    return (
      <div className="table-workspace">
        {tabBarEnd && <TabBar tabs={[]} activeId={null} end={tabBarEnd} onClose={onCloseTab} />}
        <div className="viewer-empty">
          <p className="viewer-empty__text">Select a table from the tree to browse its data, or open a new query tab</p>
        </div>
      </div>
    );
  }
  const readOnly = tables.some(
    (t) => t.schema === active.schema && t.name === active.table && READ_ONLY_TYPES.has(t.table_type),
  );
  return (
    <div className="table-workspace">
      <TabBar tabs={tabs} activeId={active.id} end={tabBarEnd} onClose={onCloseTab} />
      {active.tabType === "table" && (
        <TableTab
          key={active.id}
          tab={active}
          dbType={dbTypeOf(target.connectionId)}
          readOnly={readOnly}
          refreshInterval={interval}
          onRefreshInterval={setRefreshInterval}
          exports={exports}
        />
      )}
      {active.tabType === "objectForm" && (
        <Suspense fallback={<div className="viewer-loading">Loading…</div>}>
          <FormTabView key={active.id} tab={active} />
        </Suspense>
      )}
      {active.tabType === "object" && (
        <Suspense fallback={<div className="viewer-loading">Loading…</div>}>
          <ObjectPanel key={active.id} tab={active} />
        </Suspense>
      )}
    </div>
  );
}
