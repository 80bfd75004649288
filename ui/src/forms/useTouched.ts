import { useRef } from "react";

/** Whether the form's params have changed since it opened: the user has typed in it. */
export function useTouched(params: unknown): boolean {
  const opened = useRef(params);
  return params !== opened.current;
}
