import { useCallback, useEffect } from "react";
import { HomeView } from "../home/HomeView";
import { catalogStore } from "../stores/catalogStore";
import { jobStore } from "../stores/jobStore";
import { settingsStore } from "../stores/settingsStore";
import { viewStore } from "../stores/viewStore";
import { CatalogErrorBanner } from "./CatalogErrorBanner";
import { ConnectionForm } from "../connection-form";
import { DbViewer } from "../db-viewer";
import { SettingsScreen } from "../settings";
import { insideShell, isMacPlatform } from "./platform";
import { ToastStack } from "./ToastStack";
import { useAppearance } from "./useAppearance";
import { useDefaultFolder } from "./useDefaultFolder";
import { useWindowTitle } from "./useWindowTitle";
import "./frame.css";

export { PRODUCT_TITLE } from "./useWindowTitle";

// The three loads every view reads from, started together and unordered.
function startLoads(): void {
  void catalogStore.getState().loadAll();
  void settingsStore.getState().load();
  void jobStore
    .getState()
    .initListener()
    .catch(() => {});
}

/** The frame every view lives in: the content area and the toast stack. */
export function App() {
  useEffect(startLoads, []);
  useAppearance();
  useWindowTitle();
  useDefaultFolder();

  const activeView = viewStore((state) => state.activeView);
  const settingsReturnView = viewStore((state) => state.settingsReturnView);
  const activeFolderId = viewStore((state) => state.activeFolderId);
  const prefilled = viewStore((state) => state.prefilledConnectionString);
  const activeConnectionId = viewStore((state) => state.activeConnectionId);
  const folders = catalogStore((state) => state.folders);
  const tags = catalogStore((state) => state.tags);

  const goHome = useCallback(() => viewStore.getState().setActiveView("home"), []);
  const openSettings = useCallback(() => viewStore.getState().openSettings(), []);
  const closeSettings = useCallback(() => viewStore.getState().closeSettings(), []);
  const formDone = useCallback(() => {
    viewStore.getState().clearPrefilledConnectionString();
    viewStore.getState().setActiveView("home");
  }, []);

  // The viewer stays mounted under the settings screen so its tabs survive.
  const viewerMounted =
    activeView === "db-viewer" || (activeView === "settings" && settingsReturnView === "db-viewer");

  return (
    <div className="app-frame" data-testid="app-root">
      {insideShell() && isMacPlatform() && (
        <div className="drag-strip" aria-hidden="true" data-window-drag-region="" />
      )}
      <main className="app-content" data-testid="app-content">
        <CatalogErrorBanner />
        {activeView === "settings" && <SettingsScreen onClose={closeSettings} />}
        {activeView === "new-connection" && (
          <ConnectionForm
            defaultFolderId={activeFolderId}
            prefilledConnectionString={prefilled ?? ""}
            folders={folders}
            tags={tags}
            onSaved={formDone}
            onCancel={formDone}
          />
        )}
        {activeView === "home" && <HomeView />}
        {viewerMounted && (
          <div className="app-content__viewer" hidden={activeView !== "db-viewer"}>
            <DbViewer
              connectionId={activeConnectionId ?? ""}
              onHome={goHome}
              onSettings={openSettings}
            />
          </div>
        )}
      </main>
      <ToastStack />
    </div>
  );
}
