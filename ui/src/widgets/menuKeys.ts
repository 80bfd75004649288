import { useCallback, useEffect, type KeyboardEvent, type RefObject } from "react";
import { useEscapeKey, useOutsidePress } from "./useOutsidePress";

const ITEMS = '[role="menuitem"]:not([disabled]), [role="menuitemcheckbox"]:not([disabled])';

const itemsOf = (panel: HTMLElement) => [...panel.querySelectorAll<HTMLElement>(ITEMS)];

/**
 * The keys of an open menu: Down and Up move to the next and previous item (wrapping), Home
 * and End to the first and last. Enter and Space run the focused item as buttons do. A key in a
 * field of the panel (a filter, a number) is left to the field.
 */
export function moveMenuFocus(event: KeyboardEvent<HTMLElement>): void {
  const items = itemsOf(event.currentTarget);
  if (items.length === 0) return;
  const at = items.indexOf(document.activeElement as HTMLElement);
  const inField = at === -1 && event.currentTarget.contains(document.activeElement) && document.activeElement?.matches("input, select, textarea");
  if (inField) return;
  let next: number;
  switch (event.key) {
    case "ArrowDown":
      next = at === -1 ? 0 : (at + 1) % items.length;
      break;
    case "ArrowUp":
      next = at === -1 ? items.length - 1 : (at - 1 + items.length) % items.length;
      break;
    case "Home":
      next = 0;
      break;
    case "End":
      next = items.length - 1;
      break;
    default:
      return;
  }
  event.preventDefault();
  event.stopPropagation();
  items[next]!.focus();
}

/** While the menu is open, its first item has the focus from the moment it shows. */
export function useFirstItemFocus(panel: RefObject<HTMLElement | null>, open: boolean): void {
  useEffect(() => {
    if (!open || !panel.current) return;
    itemsOf(panel.current)[0]?.focus();
  }, [panel, open]);
}

/**
 * A menu shown where it was asked for, open until it is left: a press outside closes it, Escape
 * closes it and gives the focus back to what opened it, and it opens on its first item. Returns
 * that closing, for a panel that takes Escape before the window does.
 */
export function usePointMenu(panel: RefObject<HTMLElement | null>, onClose: () => void, opener?: HTMLElement | null): () => void {
  useOutsidePress(panel, true, onClose);
  const escape = useCallback(() => {
    onClose();
    opener?.focus();
  }, [onClose, opener]);
  useEscapeKey(true, escape);
  useFirstItemFocus(panel, true);
  return escape;
}
