import { useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "../shell/errorText";
import { currentGeneration, useNewestReply, workspaceStore } from "../stores/workspaceStore";
import type { ObjectItem } from "../workspace/items";
import { fetchObjectList } from "../workspace/listSource";
import { objectTypeOf } from "../workspace/objectTypes";

export interface ObjectListState {
  items: ObjectItem[] | null;
  loading: boolean;
  error: string | null;
  /** The schema of the last load; undefined when forgotten (a type change). */
  loadedSchema: string | null | undefined;
}

const FRESH: ObjectListState = { items: null, loading: true, error: null, loadedSchema: undefined };

/**
 * The list of one type on one connection. Only the reply to the newest request lands, in the
 * generation of the workspace it was asked in: a slow reply for an earlier type, schema,
 * connection or database is dropped, and a list asked in an earlier generation is asked again.
 */
export function useObjectList(connectionId: string, typeKey: string, schema: string | null) {
  const [state, setState] = useState<ObjectListState>(FRESH);
  const replies = useNewestReply();
  const generation = workspaceStore((state) => state.generation);
  // The generation of the newest request (null before the first).
  const askedIn = useRef<number | null>(null);
  const load = useCallback(() => {
    const lands = replies.send();
    askedIn.current = currentGeneration();
    setState((was) => ({ ...was, loading: true, error: null }));
    fetchObjectList(connectionId, objectTypeOf(typeKey), schema).then(
      (items) => {
        if (lands()) setState({ items, loading: false, error: null, loadedSchema: schema });
      },
      (reason: unknown) => {
        if (lands()) setState({ items: null, loading: false, error: errorText(reason), loadedSchema: schema });
      },
    );
  }, [connectionId, typeKey, schema, replies]);
  // A new type or connection starts from nothing.
  useEffect(() => {
    setState(FRESH);
  }, [connectionId, typeKey]);
  // The list belongs to the database it was asked of: a new generation asks again.
  useEffect(() => {
    if (askedIn.current !== null && askedIn.current !== generation) load();
  }, [generation, load]);
  return { ...state, load };
}
