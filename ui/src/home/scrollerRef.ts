import { useMemo } from "react";

/**
 * The home view's scroller for the card grid inside it. In the commit that mounts both, React
 * attaches the scroller (an ancestor) only after the grid's own layout effects have run, so the
 * grid cannot read it there: `whenAttached` runs its set-up then, still before the first paint.
 */
export interface ScrollerRef {
  /** The callback ref of the scrolling element. */
  ref: (element: HTMLElement | null) => void;
  /** Runs `setUp` with the element once it is attached: at once when it is (`late` false), or
   * when React attaches it (`late` true). The returned function undoes what `setUp` did, or
   * stops the wait. */
  whenAttached: (setUp: (element: HTMLElement, late: boolean) => () => void) => () => void;
}

export function useScrollerRef(): ScrollerRef {
  return useMemo(() => {
    let element: HTMLElement | null = null;
    let waiting: ((element: HTMLElement) => void) | null = null;
    return {
      ref: (attached) => {
        element = attached;
        const run = waiting;
        if (attached && run) {
          waiting = null;
          run(attached);
        }
      },
      whenAttached: (setUp) => {
        let undo: (() => void) | null = null;
        if (element) undo = setUp(element, false);
        else waiting = (attached) => (undo = setUp(attached, true));
        return () => {
          waiting = null;
          undo?.();
        };
      },
    };
  }, []);
}
