import { useEffect, useId, type ReactNode } from "react";

export interface DialogProps {
  title: string;
  subtitle?: ReactNode;
  onClose: () => void;
  children: ReactNode;
  footer: ReactNode;
  className?: string;
}

/** A modal over a dimmed window; Escape and a press on the dimmed area close it. */
export function Dialog({ title, subtitle, onClose, children, footer, className = "" }: DialogProps) {
  const titleId = useId();
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.stopPropagation();
        onClose();
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [onClose]);

  return (
    <div
      className="cf-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div className={`cf-dialog ${className}`} role="dialog" aria-modal="true" aria-labelledby={titleId}>
        <header className="cf-dialog__header">
          <h2 id={titleId} className="cf-dialog__title">
            {title}
          </h2>
          {subtitle && <div className="cf-dialog__subtitle">{subtitle}</div>}
        </header>
        <div className="cf-dialog__body">{children}</div>
        <footer className="cf-dialog__footer">{footer}</footer>
      </div>
    </div>
  );
}
