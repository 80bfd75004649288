import { useCallback, useState } from "react";
import { catalogStore } from "../stores/catalogStore";
import { ArrowLeftIcon } from "../widgets/icons";
import { useShortcut } from "../frame/useShortcut";
import { tabStore } from "../stores/tabStore";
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

/** The viewer of one saved connection: its live connection, explorer and tool tabs. */
export function DbViewer({ connectionId, onHome, onSettings }: DbViewerProps) {
  const live = useLiveConnection(connectionId);
  const connection = catalogStore((state) => state.connections.find((c) => c.id === connectionId));
  const tabs = tabStore((state) => state.tabs);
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
          {tabs.length === 0 && (
            <div className="viewer-empty">
              <p className="viewer-empty__title">No tab open</p>
              <p className="viewer-empty__text">Pick a table in the explorer to start.</p>
            </div>
          )}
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
