import { useCallback, useEffect, useRef, useState } from "react";
import * as api from "../api";
import type { TableInfo } from "../api/types";
import { catalogStore } from "../stores/catalogStore";
import { errorText } from "../shell/errorText";
import { changesStore, hasPendingChanges } from "../stores/changesStore";
import { toastStore } from "../stores/toastStore";
import { readConnectSettings, type ConnectSettings } from "../workspace/liveSettings";
import { connectedDatabaseOf, pickDefaultSchema } from "../workspace/connectSettings";
import { ALWAYS, currentGeneration, lastShownSchema, whenCurrent, workspaceStore } from "../stores/workspaceStore";

export interface LiveConnection {
  connectionError: string | null;
  connect: () => Promise<void>;
  passwordPromptOpen: boolean;
  submitPassword: (password: string) => void;
  cancelPassword: () => void;
}

export const PASSWORD_NOT_GIVEN = "Not connected: no password was entered";

const orEmpty = <T,>(request: Promise<T[]>) => request.catch((): T[] => []);
const toastError = (message: string) => toastStore.getState().notify(message, "error");

/**
 * Turns the saved connection into the backend's live connection for as long
 * as the viewer shows it: secrets, connect, the explorer's lists, database
 * switches, and the disconnect when it goes.
 */
export function useLiveConnection(connectionId: string): LiveConnection {
  const [connectionError, setConnectionError] = useState<string | null>(null);
  const [passwordPromptOpen, setPasswordPromptOpen] = useState(false);
  const lastSettings = useRef<ConnectSettings | null>(null);
  const connectedDatabase = useRef<string | null>(null);

  const connect = useCallback(async () => {
    // A connect in flight belongs to the workspace as it was when it started: a leave or a
    // switch meanwhile makes its later steps stale.
    let generation = currentGeneration();
    const current = () => whenCurrent(ALWAYS, generation);
    const catalog = catalogStore.getState();
    const connection = catalog.connections.find((c) => c.id === connectionId);
    if (!connection) {
      setConnectionError("Connection not found");
      return;
    }
    const settings = await readConnectSettings(connection);
    if (!current()) return;
    if (!settings) {
      setPasswordPromptOpen(true);
      return;
    }
    const workspace = workspaceStore.getState();
    try {
      await api.dbConnect(connectionId, settings);
      if (!current()) return;
      setConnectionError(null);
      lastSettings.current = settings;
      connectedDatabase.current = connectedDatabaseOf(settings);
      generation = workspace.open(connectionId, connectedDatabase.current).generation;
      workspace.setSchemaTreeLoading(true);
      try {
        const databases = await orEmpty(api.getDatabases(connectionId));
        const schemas = await orEmpty(api.getSchemas(connectionId));
        const schema =
          lastShownSchema({ connectionId, database: connectedDatabase.current }, schemas) ??
          pickDefaultSchema(schemas, settings.database);
        const tables = await api.getTables(connectionId, schema ?? undefined);
        if (!current()) return;
        workspace.populate(databases, schemas, tables);
        if (databases.length > 0) {
          const saved = settings.database;
          workspace.setCurrentDatabase(saved && databases.includes(saved) ? saved : databases[0]!);
        }
        workspace.setCurrentSchema(schema);
      } finally {
        if (current()) workspace.setSchemaTreeLoading(false);
      }
    } catch (reason) {
      if (!current()) return;
      const text = errorText(reason);
      setConnectionError(text);
      toastError(`Failed to connect: ${text}`);
    }
  }, [connectionId]);

  const switchDatabase = useCallback(
    async (database: string | null) => {
      const settings = lastSettings.current;
      if (!database || !settings || database === connectedDatabase.current) return;
      const workspace = workspaceStore.getState();
      // The picker is disabled while a commit runs; a choice that slips through waits for none.
      if (changesStore.getState().committing) {
        workspace.setCurrentDatabase(connectedDatabase.current);
        return;
      }
      const previous = connectedDatabase.current;
      if (previous === null) return;
      // A new generation at once, on the old database while the backend reconnects: whatever
      // was asked of it before (pages, runs, lists, a commit's next change) no longer lands.
      let generation = workspace.open(connectionId, previous).generation;
      workspace.setSchemaTreeLoading(true);
      const current = () => whenCurrent(ALWAYS, generation);
      try {
        try {
          await api.dbConnect(connectionId, { ...settings, database });
        } catch (reason) {
          if (!current()) return;
          // The old connection stays live in the pool: the workspace stays on it.
          generation = workspace.open(connectionId, previous).generation;
          workspace.setCurrentDatabase(previous);
          toastError(`Failed to switch database: ${errorText(reason)}`);
          return;
        }
        if (!current()) return;
        connectedDatabase.current = database;
        generation = workspace.open(connectionId, database).generation;
        const schemas = await orEmpty(api.getSchemas(connectionId));
        if (!current()) return;
        const schema = lastShownSchema({ connectionId, database }, schemas) ?? pickDefaultSchema(schemas, database);
        const tables = await orEmpty<TableInfo>(api.getTables(connectionId, schema ?? undefined));
        if (!current()) return;
        workspace.populate(workspaceStore.getState().databases, schemas, tables);
        workspace.setCurrentSchema(schema);
      } finally {
        if (current()) workspaceStore.getState().setSchemaTreeLoading(false);
      }
    },
    [connectionId],
  );

  useEffect(
    () =>
      workspaceStore.subscribe((state, previous) => {
        if (state.currentDatabase !== previous.currentDatabase) {
          void switchDatabase(state.currentDatabase);
        }
      }),
    [switchDatabase],
  );

  useEffect(() => {
    void connect();
    return () => {
      lastSettings.current = null;
      connectedDatabase.current = null;
      void api.dbDisconnect(connectionId).catch(() => {});
      // The tabs stay, kept for this connection and database until it is opened again; so does
      // the queue while it holds edits not yet applied.
      workspaceStore.getState().leave();
      if (!hasPendingChanges()) changesStore.getState().reset();
      setConnectionError(null);
      setPasswordPromptOpen(false);
    };
  }, [connect, connectionId]);
  const submitPassword = useCallback(
    (password: string) => {
      catalogStore.getState().setSessionPassword(connectionId, password);
      setPasswordPromptOpen(false);
      void connect();
    },
    [connect, connectionId],
  );

  // Without a way back the viewer would stay empty: the banner offers Reconnect, which asks again.
  const cancelPassword = useCallback(() => {
    setPasswordPromptOpen(false);
    setConnectionError(PASSWORD_NOT_GIVEN);
  }, []);

  return { connectionError, connect, passwordPromptOpen, submitPassword, cancelPassword };
}
