import { useEffect, useState } from "react";

/**
 * A form's option list: fetched when the form is shown and again when a dependency changes
 * (the connection first of all). A failure leaves the list empty; an older fetch never
 * overwrites a newer one.
 */
export function useOptionList<T>(fetch: () => Promise<T[]>, deps: readonly unknown[]): T[] {
  const [list, setList] = useState<T[]>([]);
  useEffect(() => {
    let current = true;
    fetch().then(
      (items) => {
        if (current) setList(Array.isArray(items) ? items : []);
      },
      () => {
        if (current) setList([]);
      },
    );
    return () => {
      current = false;
    };
    // The fetch is named by its dependencies.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, deps);
  return list;
}
