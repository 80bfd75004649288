import { useEffect } from "react";
import { setWindowTitle } from "../shell/window";
import { catalogStore } from "../stores/catalogStore";
import { viewStore, type View } from "../stores/viewStore";

export const PRODUCT_TITLE = "Marovent";

const VIEW_TITLES: Partial<Record<View, string>> = {
  home: PRODUCT_TITLE,
  "new-connection": "New Connection",
  settings: "Settings",
};

/** The title for a view; the viewer takes its connection's name at the moment it opens. */
export function titleForView(view: string, activeConnectionId: string | null): string {
  if (view === "db-viewer") {
    const connection = catalogStore.getState().connections.find((c) => c.id === activeConnectionId);
    return connection?.name ?? "";
  }
  return VIEW_TITLES[view as View] ?? PRODUCT_TITLE;
}

/** Titles the page and the window after the view shown; only a change of view retitles. */
export function useWindowTitle(): void {
  const activeView = viewStore((state) => state.activeView);
  useEffect(() => {
    const title = titleForView(activeView, viewStore.getState().activeConnectionId);
    document.title = title;
    void setWindowTitle(title).catch(() => {});
  }, [activeView]);
}
