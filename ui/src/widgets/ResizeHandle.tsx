import { useRef, type KeyboardEvent, type PointerEvent } from "react";
import "./resizeHandle.css";

/** A size kept between its bounds. */
export const clampSize = (size: number, min: number, max: number) => Math.round(Math.min(Math.max(size, min), Math.max(min, max)));

export interface ResizeHandleProps {
  /** "x" drags a left panel's right edge; "y" drags a bottom panel's top edge. */
  axis: "x" | "y";
  size: number;
  min: number;
  max: number;
  onResize: (size: number) => void;
  /** A double click puts the size back. */
  onRestore: () => void;
  label: string;
}

const KEY_STEP = 16;

/** The edge of a resizable panel: dragged with the pointer or moved with the arrow keys. */
export function ResizeHandle({ axis, size, min, max, onResize, onRestore, label }: ResizeHandleProps) {
  const drag = useRef<{ start: number; size: number } | null>(null);
  // Dragging up grows a bottom panel; dragging right grows a left one.
  const sign = axis === "x" ? 1 : -1;
  const at = (event: PointerEvent) => (axis === "x" ? event.clientX : event.clientY);

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    event.preventDefault();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    drag.current = { start: at(event), size };
  };
  const onPointerMove = (event: PointerEvent) => {
    if (!drag.current) return;
    onResize(clampSize(drag.current.size + sign * (at(event) - drag.current.start), min, max));
  };
  const end = () => {
    drag.current = null;
  };
  const onKeyDown = (event: KeyboardEvent) => {
    const grow = axis === "x" ? "ArrowRight" : "ArrowUp";
    const shrink = axis === "x" ? "ArrowLeft" : "ArrowDown";
    if (event.key === grow) onResize(clampSize(size + KEY_STEP, min, max));
    else if (event.key === shrink) onResize(clampSize(size - KEY_STEP, min, max));
    else return;
    event.preventDefault();
  };

  return (
    <div
      className={`resize-handle resize-handle--${axis}`}
      role="separator"
      aria-orientation={axis === "x" ? "vertical" : "horizontal"}
      aria-label={label}
      aria-valuenow={size}
      aria-valuemin={min}
      aria-valuemax={max}
      tabIndex={0}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={end}
      onPointerCancel={end}
      onDoubleClick={onRestore}
      onKeyDown={onKeyDown}
    />
  );
}
