import { useState, type ReactNode } from "react";
import { ResizeHandle } from "../widgets/ResizeHandle";
import { QueriesPanel } from "./QueriesPanel";
import "./queries.css";

export const PANEL_WIDTH = { initial: 280, min: 180, max: 600 };

export interface QueriesViewProps {
  connectionId: string;
  onLoad: (text: string) => void;
  /** The tab area right of the panel. */
  children: ReactNode;
}

/** The Queries view of the rail: its panel on the left, the tabs on the right. */
export function QueriesView({ connectionId, onLoad, children }: QueriesViewProps) {
  const [width, setWidth] = useState(PANEL_WIDTH.initial);
  return (
    <div className="queries-view">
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
      <div className="queries-view__tabs">{children}</div>
    </div>
  );
}

/** What the tab area says when no tab is open in the Queries view. */
export const NO_TAB_TEXT = "Open a new query tab or run a query from the history";
