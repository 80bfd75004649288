import { useState } from "react";
import { ResizeHandle } from "../widgets/ResizeHandle";
import { QueriesPanel } from "./QueriesPanel";
import "./queries.css";

export const PANEL_WIDTH = { initial: 280, min: 180, max: 600 };

export interface QueriesSidebarProps {
  connectionId: string;
  onLoad: (text: string) => void;
}

/** The Queries view's panel, left of the tab area, with its draggable edge. */
export function QueriesSidebar({ connectionId, onLoad }: QueriesSidebarProps) {
  const [width, setWidth] = useState(PANEL_WIDTH.initial);
  return (
    <>
      <aside className="queries-view__panel" style={{ width }} aria-label="Queries">
        <QueriesPanel connectionId={connectionId} onLoad={onLoad} />
      </aside>
      <ResizeHandle
        axis="x"
        size={width}
        min={PANEL_WIDTH.min}
        max={PANEL_WIDTH.max}
        onResize={setWidth}
        onRestore={() => setWidth(PANEL_WIDTH.initial)}
        label="Resize queries panel"
      />
    </>
  );
}

/** What the tab area says when no tab is open in the Queries view. */
export const NO_TAB_TEXT = "Open a new query tab or run a query from the history";
