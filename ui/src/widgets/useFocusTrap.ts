import { useEffect, useLayoutEffect, useRef, type RefObject } from "react";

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

/** An open dialog and the element inside it that last had the focus. */
interface Trap {
  root: HTMLElement;
  lastFocused: HTMLElement | null;
}

// Open dialogs, innermost last: only the innermost holds the focus, takes Escape and its
// backdrop's clicks. A dialog opened over another one is innermost whatever its place in the page.
const stack: Trap[] = [];
// Escape presses a dialog has already taken: one press closes one dialog, even when the one
// below becomes innermost while the same press is still being dispatched.
const takenEscapes = new WeakSet<Event>();

const innermost = (): Trap | undefined => stack[stack.length - 1];

/** Whether the element is the innermost open dialog; only that one answers Escape. */
export function isInnermost(element: HTMLElement | null): boolean {
  return element !== null && innermost()?.root === element;
}

/**
 * Whether this Escape press is the element's to act on: the element is the innermost open
 * dialog and no dialog took the press before. Taking it marks it taken.
 */
export function takeEscape(event: KeyboardEvent, element: HTMLElement | null): boolean {
  if (event.key !== "Escape" || takenEscapes.has(event) || !isInnermost(element)) return false;
  takenEscapes.add(event);
  return true;
}

function firstControl(root: HTMLElement): HTMLElement {
  return (
    root.querySelector<HTMLElement>("[autofocus], [data-autofocus]") ??
    root.querySelector<HTMLElement>(FIELD) ??
    focusables(root)[0] ??
    root
  );
}

/** Where the focus goes back to inside a dialog that is innermost again. */
function resumeFocus(trap: Trap): void {
  const last = trap.lastFocused;
  (last?.isConnected && trap.root.contains(last) ? last : firstControl(trap.root)).focus();
}

/**
 * Keeps the keyboard focus inside the container while it is mounted and is the innermost
 * dialog: it starts on an element marked autofocus, else the first field, else the first
 * control; Tab and Shift+Tab wrap around; focus that lands outside (a shortcut, a click behind)
 * is brought back. On unmount the focus returns to where it was before, or, when a dialog stays
 * open below, into that dialog, where it last was.
 */
export function useFocusTrap(container: RefObject<HTMLElement | null>): void {
  // Taken while rendering, before a child's autoFocus moves the focus in.
  const opener = useRef<Element | null | undefined>(undefined);
  if (opener.current === undefined) opener.current = document.activeElement;
  const mine = useRef<Trap | null>(null);
  // On the stack from the commit that puts the dialog in the page, so that Escape and a press
  // on its backdrop reach the innermost dialog at once: a key pressed while the page is busy
  // can come before the effects below. The focus goes back as the dialog leaves the stack.
  useLayoutEffect(() => {
    const root = container.current;
    if (!root) return;
    const returnTo = opener.current instanceof HTMLElement ? opener.current : null;
    const trap: Trap = { root, lastFocused: null };
    const below = innermost();
    if (below && below.root.contains(document.activeElement)) below.lastFocused = document.activeElement as HTMLElement;
    stack.push(trap);
    mine.current = trap;
    return () => {
      mine.current = null;
      const wasTop = innermost() === trap;
      stack.splice(stack.indexOf(trap), 1);
      if (!wasTop) return;
      const under = innermost();
      if (under && !(returnTo?.isConnected && under.root.contains(returnTo))) resumeFocus(under);
      else if (returnTo?.isConnected) returnTo.focus();
    };
  }, [container]);

  useEffect(() => {
    const trap = mine.current;
    if (!trap) return;
    const { root } = trap;
    const isTop = () => innermost() === trap;

    // A dialog opened over this one in the same render keeps the focus it took.
    if (isTop() && !root.contains(document.activeElement)) firstControl(root).focus();
    if (root.contains(document.activeElement)) trap.lastFocused = document.activeElement as HTMLElement;

    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Tab" || !isTop()) return;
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
      if (!isTop() || !(event.target instanceof HTMLElement)) return;
      if (root.contains(event.target)) trap.lastFocused = event.target;
      else resumeFocus(trap);
    };
    document.addEventListener("keydown", onKeyDown, true);
    document.addEventListener("focusin", onFocusIn);
    return () => {
      document.removeEventListener("keydown", onKeyDown, true);
      document.removeEventListener("focusin", onFocusIn);
    };
  }, [container]);
}
