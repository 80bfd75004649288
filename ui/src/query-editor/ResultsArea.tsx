import { useState, type ReactNode } from "react";
import { clampSize, ResizeHandle } from "../widgets/ResizeHandle";

export const MIN_RESULTS_HEIGHT = 120;
const initialHeight = () => Math.round(window.innerHeight * 0.4);

/** The most the results may take: 80% of the query view, never below the least. */
export const maxResultsHeight = (viewHeight: number) => Math.max(MIN_RESULTS_HEIGHT, Math.floor(viewHeight * 0.8));

/**
 * The resizable, collapsible area under the editor. Its toolbar and the
 * "Hide results" button share one row, side by side, so that neither covers
 * the other at any width.
 */
export function ResultsArea({
  viewHeight,
  toolbar,
  children,
}: {
  viewHeight: number;
  toolbar?: ReactNode;
  children: ReactNode;
}) {
  const [height, setHeight] = useState(initialHeight);
  const [hidden, setHidden] = useState(false);
  const max = maxResultsHeight(viewHeight);
  if (hidden) {
    return (
      <div className="results-area results-area--hidden">
        <button type="button" className="btn btn--ghost btn--small" onClick={() => setHidden(false)}>
          Show results
        </button>
      </div>
    );
  }
  return (
    <>
      <ResizeHandle
        axis="y"
        size={clampSize(height, MIN_RESULTS_HEIGHT, max)}
        min={MIN_RESULTS_HEIGHT}
        max={max}
        onResize={setHeight}
        onRestore={() => setHeight(initialHeight())}
        label="Resize results"
      />
      <div className="results-area" style={{ height: clampSize(height, MIN_RESULTS_HEIGHT, max) }}>
        <div className="results-area__head">
          <div className="results-area__toolbar">{toolbar}</div>
          <button type="button" className="results-area__hide btn btn--ghost btn--small" onClick={() => setHidden(true)}>
            Hide results
          </button>
        </div>
        {children}
      </div>
    </>
  );
}
