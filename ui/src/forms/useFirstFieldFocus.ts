import { useEffect, type RefObject } from "react";

const FIELD = "input:not([disabled]):not([type=hidden]), select:not([disabled]), textarea:not([disabled])";

/**
 * An opened form takes the focus on its first field, unless the focus is in it already: opened
 * from the keyboard (a menu, the palette), typing goes on in the form, not on the page.
 */
export function useFirstFieldFocus(form: RefObject<HTMLElement | null>, ready = true): void {
  useEffect(() => {
    const root = form.current;
    if (!ready || !root || root.contains(document.activeElement)) return;
    root.querySelector<HTMLElement>(FIELD)?.focus();
  }, [form, ready]);
}
