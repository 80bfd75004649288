import { DEFAULT_WIDTH, explorerStore, MAX_WIDTH, MIN_WIDTH } from "./explorerStore";

// The handle on the right edge of the side pane (the explorer, or the objects list, which share
// one width): drag between the limits, double-click for the default width.
export function WidthHandle() {
  const start = (event: React.PointerEvent<HTMLDivElement>) => {
    event.preventDefault();
    const from = event.clientX;
    const width = explorerStore.getState().width;
    const move = (e: PointerEvent) => explorerStore.getState().setWidth(width + e.clientX - from);
    const stop = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", stop);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", stop);
  };
  const width = explorerStore((state) => state.width);
  return (
    <div
      className="viewer-explorer__handle"
      role="separator"
      aria-orientation="vertical"
      aria-label="Explorer width"
      aria-valuenow={width}
      aria-valuemin={MIN_WIDTH}
      aria-valuemax={MAX_WIDTH}
      tabIndex={0}
      onPointerDown={start}
      onDoubleClick={() => explorerStore.getState().setWidth(DEFAULT_WIDTH)}
      onKeyDown={(event) => {
        const step = event.key === "ArrowLeft" ? -20 : event.key === "ArrowRight" ? 20 : 0;
        if (step !== 0) explorerStore.getState().setWidth(width + step);
      }}
    />
  );
}
