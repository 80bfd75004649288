import { useCallback, useState } from "react";
import { catalogStore } from "../stores/catalogStore";
import { ArrowLeftIcon } from "../widgets/icons";
import { useShortcut } from "../frame/useShortcut";
import { tabStore } from "../stores/tabStore";
import { changesStore } from "../stores/changesStore";
import { TableWorkspace } from "../data-grid/TableWorkspace";
import { gridExports } from "../client-export";
import { PendingChangesButton } from "../pending-changes/PendingChangesButton";
import type { CommitEffects } from "../pending-changes/commit";
import { ConnectionErrorBanner } from "./ConnectionErrorBanner";
import { Explorer } from "./Explorer";
import { SessionPasswordPrompt } from "./SessionPasswordPrompt";
import { useLiveConnection } from "./useLiveConnection";
import "./dbViewer.css";

export interface DbViewerProps {
  /** Empty when no connection is active. */
  connectionId: string;
  onHome: () => void;
  onSettings: () => void;
}

// What a commit does to the tabs and the explorer.
const commitEffects: CommitEffects = {
  closeTabsForTable: (schema, table) => tabStore.getState().closeTabsForTable(schema, table),
  reloadActiveTable: () => {
    const { tabs, activeTabId, refreshTab } = tabStore.getState();
    if (tabs.find((tab) => tab.id === activeTabId)?.tabType === "table") refreshTab(activeTabId!);
  },
  refreshTree: () => {
    const open = changesStore.getState().openTarget;
    return open ? tabStore.getState().refreshTree(open.connectionId) : undefined;
  },
};

/** The viewer of one saved connection: its live connection, explorer and tool tabs. */
export function DbViewer({ connectionId, onHome, onSettings }: DbViewerProps) {
  const live = useLiveConnection(connectionId);
  const connection = catalogStore((state) => state.connections.find((c) => c.id === connectionId));
  const [dismissedError, setDismissedError] = useState<string | null>(null);
  // Bound for as long as the viewer is mounted, also while settings hide it.
  const closeTab = useCallback(() => {
    const { activeTabId, closeTab: close } = tabStore.getState();
    if (activeTabId === null) onHome();
    else close(activeTabId);
  }, [onHome]);
  useShortcut("close_tab", closeTab);
  const showBanner = live.connectionError !== null && live.connectionError !== dismissedError;

  return (
    <section className="viewer" aria-label="Database">
      <header className="viewer-header">
        <button type="button" className="btn btn--ghost btn--small" onClick={onHome}>
          <ArrowLeftIcon size="1rem" />
          Connections
        </button>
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
        <button type="button" className="btn btn--ghost btn--small" onClick={onSettings}>
          Settings
        </button>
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
        <Explorer />
        <main className="viewer-workspace">
          <TableWorkspace tabBarEnd={<PendingChangesButton effects={commitEffects} />} exports={gridExports} />
        </main>
      </div>
      <SessionPasswordPrompt
        open={live.passwordPromptOpen}
        connectionName={connection?.name ?? ""}
        onConnect={live.submitPassword}
        onCancel={live.cancelPassword}
      />
    </section>
  );
}
