import { useCallback, useRef, useState, type ReactNode } from "react";
import { moveMenuFocus, useFirstItemFocus } from "./menuKeys";
import { useEscapeKey, useOutsidePress } from "./useOutsidePress";
import "./widgets.css";

export interface MenuProps {
  /** The trigger's content. */
  label: ReactNode;
  /** Accessible name of the trigger when its content is not text. */
  ariaLabel?: string;
  triggerClassName?: string;
  align?: "start" | "end";
  /** -1 keeps the trigger out of the Tab order (a list that reaches it by other keys). */
  triggerTabIndex?: number;
  /** A class of the panel's own, e.g. for a panel wider than a menu's. */
  panelClassName?: string;
  /** The items; given close() so an entry can end the menu. */
  children: (close: () => void) => ReactNode;
}

/** A button that opens a transient panel; a press outside closes it, and Escape, back to the button. */
export function Menu({
  label,
  ariaLabel,
  triggerClassName = "btn btn--ghost",
  align = "start",
  triggerTabIndex,
  panelClassName,
  children,
}: MenuProps) {
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
  const trigger = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  useFirstItemFocus(panel, open);
  const close = useCallback(() => setOpen(false), []);
  // An item's choice gives the focus back to the button: a dialog the item opens returns it there.
  const chosen = useCallback(() => {
    setOpen(false);
    trigger.current?.focus();
  }, []);
  const escape = useCallback(() => {
    setOpen(false);
    trigger.current?.focus();
  }, []);
  useOutsidePress(ref, open, close);
  useEscapeKey(open, escape);
  return (
    <div className="menu" ref={ref}>
      <button
        ref={trigger}
        type="button"
        className={triggerClassName}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-label={ariaLabel}
        data-open={open || undefined}
        tabIndex={triggerTabIndex}
        onClick={() => setOpen((was) => !was)}
      >
        {label}
      </button>
      {open && (
        <div
          ref={panel}
          className={`menu__panel menu__panel--${align}${panelClassName ? ` ${panelClassName}` : ""}`}
          role="menu"
          onKeyDown={moveMenuFocus}
        >
          {children(chosen)}
        </div>
      )}
    </div>
  );
}

export function MenuItem({
  children,
  onSelect,
  danger,
  icon,
}: {
  children: ReactNode;
  onSelect: () => void;
  danger?: boolean;
  icon?: ReactNode;
}) {
  return (
    <button
      type="button"
      role="menuitem"
      className={danger ? "menu__item menu__item--danger" : "menu__item"}
      onClick={onSelect}
    >
      {icon && <span className="menu__icon">{icon}</span>}
      <span className="menu__label">{children}</span>
    </button>
  );
}

export const MenuSeparator = () => <div className="menu__separator" role="separator" />;
