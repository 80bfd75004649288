import { useId, useLayoutEffect, useRef, type ReactNode } from "react";
import { isInnermost, takeEscape, useFocusTrap } from "./useFocusTrap";
import "./widgets.css";

export interface ModalProps {
  title: string;
  /** A line under the title. */
  subtitle?: ReactNode;
  onClose: () => void;
  children: ReactNode;
  footer?: ReactNode;
  /** "prompt" for a single field, "wide" for a whole form. */
  width?: "prompt" | "narrow" | "normal" | "wide";
}

/**
 * A dialog over a dimmed page. It holds the focus while open (starting on its
 * first field) and gives it back on close; Escape and a click on the dimmed
 * area close it. Of dialogs open over each other only the innermost answers
 * them, and closing it gives the focus back to the one below.
 */
export function Modal({ title, subtitle, onClose, children, footer, width = "normal" }: ModalProps) {
  const titleId = useId();
  const dialog = useRef<HTMLDivElement>(null);
  useFocusTrap(dialog);
  // Listening from the commit on, as the focus trap holds its place from then.
  useLayoutEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (takeEscape(event, dialog.current)) {
        event.stopPropagation();
        onClose();
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [onClose]);

  return (
    <div
      className="modal-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget && isInnermost(dialog.current)) onClose();
      }}
    >
      <div
        ref={dialog}
        className={`modal modal--${width}`}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
      >
        <header className="modal__header">
          <h2 id={titleId} className="modal__title">
            {title}
          </h2>
          {subtitle && <div className="modal__subtitle">{subtitle}</div>}
        </header>
        <div className="modal__body">{children}</div>
        {footer && <footer className="modal__footer">{footer}</footer>}
      </div>
    </div>
  );
}
