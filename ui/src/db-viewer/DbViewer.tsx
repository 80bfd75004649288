import { Activity, lazy, Suspense, useCallback, useEffect, useMemo, useState } from "react";
import { catalogStore } from "../stores/catalogStore";
import { useShortcut } from "../frame/useShortcut";
import { tabStore } from "../stores/tabStore";
import { changesStore } from "../stores/changesStore";
import { QueryWorkspace, loadIntoEditor, requestCloseTab } from "../query-editor";
import { NO_TAB_TEXT, QueriesSidebar, useHistoryScope } from "../queries";
import { gridExports } from "../client-export";
import { PendingChangesButton } from "../pending-changes/PendingChangesButton";
import { ConnectionErrorBanner } from "./ConnectionErrorBanner";
import { Explorer } from "./Explorer";
import { SessionPasswordPrompt } from "../workspace/SessionPasswordPrompt";
import { useLiveConnection } from "./useLiveConnection";
import { capabilitiesOf, railViewsFor, type WorkspaceView } from "../workspace/capabilities";
import { WorkspaceRail } from "./WorkspaceRail";
import "./dbViewer.css";
import { viewStore } from "../stores/viewStore";
import { explorerStore } from "../workspace/explorerStore";

// The diagram's code (canvas, layout worker, image export) loads the first time it is opened.
const SchemaVisualizer = lazy(() => import("../schema-visualizer/SchemaVisualizer"));
// So do the job forms and the schema comparison.
const ToolsView = lazy(() => import("../tools/ToolsView"));
// And the objects view and the object search.
const ObjectsView = lazy(() => import("../objects-view/ObjectsView"));
const ObjectSearchPalette = lazy(() => import("../object-search/ObjectSearchPalette"));

export const NO_OBJECT_TAB_TEXT = "Open an object from the list, or open a new query tab";

export interface DbViewerProps {
  /** Empty when no connection is active. */
  connectionId: string;
  onHome: () => void;
  onSettings: () => void;
}

/** The viewer of one saved connection: its live connection, explorer and tool tabs. */
export function DbViewer({ connectionId, onHome, onSettings }: DbViewerProps) {
  const live = useLiveConnection(connectionId);
  useHistoryScope(connectionId);
  const connection = catalogStore((state) => state.connections.find((c) => c.id === connectionId));
  const [dismissedError, setDismissedError] = useState<string | null>(null);
  const railEntries = useMemo(() => railViewsFor(capabilitiesOf(connection?.db_type)), [connection?.db_type]);
  const [chosenView, setView] = useState<WorkspaceView>("db-viewer");
  useEffect(() => setView("db-viewer"), [connectionId]);
  // Other parts of the interface ask for a view through the tab store.
  const requestedView = tabStore((state) => state.requestedView);
  useEffect(() => {
    if (requestedView === null) return;
    setView(requestedView as WorkspaceView);
    tabStore.getState().setRequestedView(null);
  }, [requestedView]);
  // A view the engine does not offer falls back to the explorer.
  const view = railEntries.some((entry) => entry.view === chosenView) ? chosenView : "db-viewer";
  // Bound for as long as the viewer is mounted, also while settings hide it.
  const closeTab = useCallback(() => {
    const { activeTabId } = tabStore.getState();
    // Going home leaves the connection, which waits while a commit holds it.
    if (activeTabId !== null) requestCloseTab(activeTabId);
    else if (!changesStore.getState().committing) onHome();
  }, [onHome]);
  useShortcut("close_tab", closeTab);
  // The object search opens only where the engine has objects, and only while the workspace shows
  // (the viewer stays mounted under the settings screen).
  const hasObjects = capabilitiesOf(connection?.db_type).objects;
  const openSearch = useCallback(() => {
    if (hasObjects && viewStore.getState().activeView === "db-viewer") tabStore.getState().setObjectSearchOpen(true);
  }, [hasObjects]);
  useShortcut("command_palette", openSearch);
  useEffect(() => () => tabStore.getState().setObjectSearchOpen(false), [connectionId]);
  // Loaded columns and expanded rows belong to the explorer's list of one connection; kept here,
  // since the explorer's own effects stop while another view hides it.
  useEffect(() => () => explorerStore.getState().reset(), [connectionId]);
  const showBanner = live.connectionError !== null && live.connectionError !== dismissedError;

  return (
    <section className="viewer" aria-label="Database">
      <header className="viewer-header">
        <div className="viewer-header__title">
          <span className="viewer-header__name">{connection?.name ?? ""}</span>
          {connection && (
            <span className="viewer-header__address">
              {connection.db_type === "sqlite"
                ? connection.host
                : `${connection.host}${connection.port !== null ? `:${connection.port}` : ""}`}
            </span>
          )}
        </div>
      </header>
      {showBanner && (
        <ConnectionErrorBanner
          error={live.connectionError!}
          onRetry={() => {
            setDismissedError(null);
            void live.connect();
          }}
          onDismiss={() => setDismissedError(live.connectionError)}
        />
      )}
      <div className="viewer-body">
        <WorkspaceRail
          entries={railEntries}
          active={view}
          onSelect={setView}
          onHome={onHome}
          onSettings={onSettings}
        />
        {/* Kept mounted under the other views so that its tabs and expanded rows survive;
            the Queries and Objects views share the tab area with the explorer. */}
        <div className="viewer-main" hidden={view !== "db-viewer" && view !== "queries" && view !== "objects"}>
          <div className="viewer-side" hidden={view !== "db-viewer"}>
            {/* Hidden, it keeps its state but follows no store: a schema chosen in the diagram
                would otherwise re-render and measure its rows unseen, holding the frame. */}
            <Activity mode={view === "db-viewer" ? "visible" : "hidden"}>
              <Explorer connectionId={connectionId} />
            </Activity>
          </div>
          {view === "queries" && <QueriesSidebar connectionId={connectionId} onLoad={loadIntoEditor} />}
          {view === "objects" && (
            <Suspense fallback={<div className="viewer-loading">Loading…</div>}>
              <ObjectsView connectionId={connectionId} />
            </Suspense>
          )}
          <main className="viewer-workspace">
            <QueryWorkspace
              tabBarEnd={<PendingChangesButton />}
              exports={gridExports}
              emptyText={view === "queries" ? NO_TAB_TEXT : view === "objects" ? NO_OBJECT_TAB_TEXT : undefined}
            />
          </main>
        </div>
        {view === "schema-visualizer" && (
          <Suspense fallback={<div className="viewer-main viewer-loading">Loading…</div>}>
            <SchemaVisualizer connectionId={connectionId} />
          </Suspense>
        )}
        {view === "tools" && (
          <Suspense fallback={<div className="viewer-main viewer-loading">Loading…</div>}>
            <ToolsView connectionId={connectionId} />
          </Suspense>
        )}
      </div>
      {hasObjects && (
        <Suspense fallback={null}>
          <ObjectSearchPalette connectionId={connectionId} />
        </Suspense>
      )}
      <SessionPasswordPrompt
        open={live.passwordPromptOpen}
        connectionName={connection?.name ?? ""}
        onConnect={live.submitPassword}
        onCancel={live.cancelPassword}
      />
    </section>
  );
}
