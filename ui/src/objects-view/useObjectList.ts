import { useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "../shell/errorText";
import type { ObjectItem } from "./items";
import { fetchObjectList } from "./listSource";
import { objectTypeOf } from "./objectTypes";

export interface ObjectListState {
  items: ObjectItem[] | null;
  loading: boolean;
  error: string | null;
  /** The schema of the last load; undefined when forgotten (a type change). */
  loadedSchema: string | null | undefined;
}

const FRESH: ObjectListState = { items: null, loading: true, error: null, loadedSchema: undefined };

/**
 * The list of one type on one connection. Only the reply to the newest request lands: a slow
 * reply for an earlier type, schema or connection is dropped.
 */
export function useObjectList(connectionId: string, typeKey: string, schema: string | null) {
  const [state, setState] = useState<ObjectListState>(FRESH);
  const asked = useRef(0);
  const load = useCallback(() => {
    const ask = ++asked.current;
    setState((was) => ({ ...was, loading: true, error: null }));
    fetchObjectList(connectionId, objectTypeOf(typeKey), schema).then(
      (items) => {
        if (ask === asked.current) setState({ items, loading: false, error: null, loadedSchema: schema });
      },
      (reason: unknown) => {
        if (ask === asked.current) setState({ items: null, loading: false, error: errorText(reason), loadedSchema: schema });
      },
    );
  }, [connectionId, typeKey, schema]);
  // A new type or connection starts from nothing.
  useEffect(() => {
    setState(FRESH);
  }, [connectionId, typeKey]);
  // Replies that come after the view closed land nowhere.
  useEffect(
    () => () => {
      asked.current++;
    },
    [],
  );
  return { ...state, load };
}
