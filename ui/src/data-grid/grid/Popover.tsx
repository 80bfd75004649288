import { useRef, type ReactNode } from "react";
import { useEscapeKey, useOutsidePress } from "../../widgets/useOutsidePress";
import { placePopover, type Box } from "../model/popoverPlace";

export interface PopoverProps {
  anchor: Box;
  width: number;
  height: number;
  label: string;
  className?: string;
  onClose: () => void;
  children: ReactNode;
}

/** A fixed panel beside a cell that a press outside or Escape closes. */
export function Popover({ anchor, width, height, label, className, onClose, children }: PopoverProps) {
  const ref = useRef<HTMLDivElement>(null);
  useOutsidePress(ref, true, onClose);
  useEscapeKey(true, onClose);
  const place = placePopover(anchor, width, height, window.innerWidth || 1200, window.innerHeight || 800);
  return (
    <div
      ref={ref}
      role="dialog"
      aria-label={label}
      className={`grid-popover ${className ?? ""}`}
      style={{ left: place.left, top: place.top, width, height }}
    >
      {children}
    </div>
  );
}
