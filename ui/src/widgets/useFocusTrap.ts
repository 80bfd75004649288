import { useEffect, useRef, type RefObject } from "react";

const FOCUSABLE = [
  "a[href]",
  "button:not([disabled])",
  "input:not([disabled]):not([type=hidden])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "[tabindex]:not([tabindex='-1'])",
].join(",");
const FIELD = "input:not([disabled]):not([type=hidden]), select:not([disabled]), textarea:not([disabled])";

/** The elements Tab can reach inside the container, in document order. */
export function focusables(container: HTMLElement): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (element) => !element.closest("[hidden], [inert]") && element.tabIndex >= 0,
  );
}

// Open dialogs, innermost last: only the innermost holds the focus.
const stack: HTMLElement[] = [];

/** Whether the element is the innermost open dialog; only that one answers Escape. */
export function isInnermost(element: HTMLElement | null): boolean {
  return element !== null && stack[stack.length - 1] === element;
}

/**
 * Keeps the keyboard focus inside the container while it is mounted: it starts
 * on an element marked autofocus, else the first field, else the first control;
 * Tab and Shift+Tab wrap around; focus that lands outside (a shortcut, a
 * click behind) is brought back; on unmount it returns to where it was.
 */
export function useFocusTrap(container: RefObject<HTMLElement | null>): void {
  // Taken while rendering, before a child's autoFocus moves the focus in.
  const opener = useRef<Element | null | undefined>(undefined);
  if (opener.current === undefined) opener.current = document.activeElement;
  useEffect(() => {
    const root = container.current;
    if (!root) return;
    const returnTo = opener.current instanceof HTMLElement ? opener.current : null;
    stack.push(root);
    const innermost = () => stack[stack.length - 1] === root;

    if (!root.contains(document.activeElement)) {
      const first =
        root.querySelector<HTMLElement>("[autofocus], [data-autofocus]") ??
        root.querySelector<HTMLElement>(FIELD) ??
        focusables(root)[0] ??
        root;
      first.focus();
    }

    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Tab" || !innermost()) return;
      const reachable = focusables(root);
      if (reachable.length === 0) {
        event.preventDefault();
        return;
      }
      const first = reachable[0]!;
      const last = reachable[reachable.length - 1]!;
      const active = document.activeElement;
      if (event.shiftKey && (active === first || !root.contains(active))) {
        event.preventDefault();
        last.focus();
      } else if (!event.shiftKey && (active === last || !root.contains(active))) {
        event.preventDefault();
        first.focus();
      }
    };
    const onFocusIn = (event: FocusEvent) => {
      if (!innermost() || !(event.target instanceof Node) || root.contains(event.target)) return;
      (focusables(root)[0] ?? root).focus();
    };
    document.addEventListener("keydown", onKeyDown, true);
    document.addEventListener("focusin", onFocusIn);
    return () => {
      document.removeEventListener("keydown", onKeyDown, true);
      document.removeEventListener("focusin", onFocusIn);
      stack.splice(stack.indexOf(root), 1);
      if (returnTo?.isConnected) returnTo.focus();
    };
  }, [container]);
}
