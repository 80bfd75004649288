import { Suspense, useCallback, useEffect } from "react";
import { HomeView } from "../home/HomeView";
import { catalogStore } from "../stores/catalogStore";
import { jobStore } from "../stores/jobStore";
import { settingsStore } from "../stores/settingsStore";
import { viewStore } from "../stores/viewStore";
import { CatalogErrorBanner } from "./CatalogErrorBanner";
import { CloseGuard } from "./CloseGuard";
import { KeyringNotice } from "./KeyringNotice";
import { insideShell, isMacPlatform } from "./platform";
import { ToastStack } from "./ToastStack";
import { useAppearance } from "./useAppearance";
import { useDefaultFolder } from "./useDefaultFolder";
import { useWindowTitle } from "./useWindowTitle";
import { LazyConnectionForm, LazyDbViewer, LazySettingsScreen } from "./views";
import "./frame.css";

export { PRODUCT_TITLE } from "./useWindowTitle";

// The three loads every view reads from, started together and unordered. Settles once the
// catalog and the settings have arrived or failed (each store keeps its own error).
function startLoads(): Promise<void> {
  const catalog = catalogStore.getState().loadAll();
  const settings = settingsStore.getState().load();
  void jobStore
    .getState()
    .initListener()
    .catch(() => {});
  return Promise.all([catalog, settings]).then(() => undefined);
}

let loadsStarted = false;

/** Starts the frame's loads before it is first rendered; the frame then does not start them
 * again. */
export function startLoadsBeforeRender(): Promise<void> {
  loadsStarted = true;
  return startLoads();
}

function startLoadsOnMount(): void {
  if (loadsStarted) loadsStarted = false;
  else void startLoads();
}

/** The frame every view lives in: the content area and the toast stack. */
export function App() {
  useEffect(startLoadsOnMount, []);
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
        <KeyringNotice />
        {activeView === "settings" && (
          <Suspense fallback={null}>
            <LazySettingsScreen.View onClose={closeSettings} />
          </Suspense>
        )}
        {activeView === "new-connection" && (
          <Suspense fallback={null}>
            <LazyConnectionForm.View
              defaultFolderId={activeFolderId}
              prefilledConnectionString={prefilled ?? ""}
              folders={folders}
              tags={tags}
              onSaved={formDone}
              onCancel={formDone}
            />
          </Suspense>
        )}
        {activeView === "home" && <HomeView />}
        {viewerMounted && (
          <div className="app-content__viewer" hidden={activeView !== "db-viewer"}>
            <Suspense fallback={null}>
              <LazyDbViewer.View
                connectionId={activeConnectionId ?? ""}
                onHome={goHome}
                onSettings={openSettings}
              />
            </Suspense>
          </div>
        )}
      </main>
      <CloseGuard />
      <ToastStack />
    </div>
  );
}
