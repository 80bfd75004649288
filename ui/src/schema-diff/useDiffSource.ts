import { useCallback, useEffect, useRef, useState } from "react";
import * as api from "../api";
import { pickDefaultSchema } from "../db-viewer/connectSettings";
import { readConnectSettings } from "../db-viewer/liveSettings";
import { catalogStore } from "../stores/catalogStore";
import { errorText } from "../shell/errorText";
import { defaultSourceSchema } from "./diffModel";

export interface DiffSource {
  sourceId: string;
  schemas: string[];
  sourceSchema: string;
  setSourceSchema: (schema: string) => void;
  /** The user picks a source (empty for the placeholder). */
  choose: (id: string) => void;
  /** The chosen source is kept out of the keychain and has no password this session. */
  needsPassword: boolean;
  promptOpen: boolean;
  openPrompt: () => void;
  submitPassword: (password: string) => void;
  cancelPassword: () => void;
  /** Whether this source is still the chosen one: a reply for another is dropped. */
  isChosen: (id: string) => boolean;
}

const release = (id: string) => void api.dbDisconnect(id).catch(() => {});

/**
 * The diff's source: the tool opens it itself (the workspace keeps only its own connection
 * live), lists its schemas, and closes it when another is chosen or the tool goes. The
 * first candidate is chosen whenever none is; such an automatic choice never asks for a
 * password, the user's own choice or a run does.
 */
export function useDiffSource(
  family: string,
  firstCandidate: string | undefined,
  onError: (text: string) => void,
  preferred?: { sourceId: string; sourceSchema: string },
): DiffSource {
  const [sourceId, setSourceId] = useState("");
  const [schemas, setSchemas] = useState<string[]>([]);
  const [sourceSchema, setSourceSchema] = useState("");
  const [needsPassword, setNeedsPassword] = useState(false);
  const [promptOpen, setPromptOpen] = useState(false);
  const chosen = useRef("");
  // The schema to show once the chosen source's list arrives, when the list holds it.
  const wantedSchema = useRef<string | null>(null);
  // The pair compared last is taken once, for the first choice the tool makes itself.
  const preference = useRef(preferred);
  // The source this tool has opened, closed again when it is left.
  const opened = useRef<string | null>(null);
  const reportError = useRef(onError);
  reportError.current = onError;

  const isChosen = useCallback((id: string) => chosen.current === id, []);

  const open = useCallback(
    async (id: string, userChose: boolean) => {
      const connection = catalogStore.getState().connections.find((c) => c.id === id);
      if (!connection) return;
      const settings = await readConnectSettings(connection);
      if (!isChosen(id)) return;
      if (!settings) {
        setNeedsPassword(true);
        if (userChose) setPromptOpen(true);
        return;
      }
      setNeedsPassword(false);
      try {
        await api.dbConnect(id, settings);
      } catch (reason) {
        if (isChosen(id)) reportError.current(`Source connection failed: ${errorText(reason)}`);
        return;
      }
      if (!isChosen(id)) {
        release(id);
        return;
      }
      opened.current = id;
      try {
        const list =
          family === "mysql" ? await api.getDatabases(id) : family === "sqlite" ? ["main"] : await api.getSchemas(id);
        if (!isChosen(id)) return;
        setSchemas(list);
        // As the workspace picks its own: "public" or "main" when listed, else the saved database.
        const wanted = wantedSchema.current;
        setSourceSchema(wanted !== null && list.includes(wanted) ? wanted : (pickDefaultSchema(list, connection.database) ?? ""));
      } catch (reason) {
        if (isChosen(id)) reportError.current(`Source connection failed: ${errorText(reason)}`);
      }
    },
    [family, isChosen],
  );

  const select = useCallback(
    (id: string, userChose: boolean, schema: string | null = null) => {
      wantedSchema.current = schema;
      if (opened.current !== null && opened.current !== id) release(opened.current);
      if (opened.current !== id) opened.current = null;
      chosen.current = id;
      setSourceId(id);
      setSchemas([]);
      setSourceSchema("");
      setNeedsPassword(false);
      setPromptOpen(false);
      if (!id) return;
      setSourceSchema(defaultSourceSchema(family));
      void open(id, userChose);
    },
    [family, open],
  );

  // No source chosen while there is a candidate: the last one compared, else the first, is taken.
  useEffect(() => {
    if (sourceId) return;
    const last = preference.current;
    preference.current = undefined;
    if (last) select(last.sourceId, false, last.sourceSchema);
    else if (firstCandidate) select(firstCandidate, false);
  }, [sourceId, firstCandidate, select]);

  useEffect(
    () => () => {
      chosen.current = "";
      if (opened.current !== null) release(opened.current);
      opened.current = null;
    },
    [],
  );

  return {
    sourceId,
    schemas,
    sourceSchema,
    setSourceSchema,
    choose: (id) => select(id, true),
    needsPassword,
    promptOpen,
    openPrompt: () => setPromptOpen(true),
    submitPassword: (password) => {
      const id = chosen.current;
      catalogStore.getState().setSessionPassword(id, password);
      setPromptOpen(false);
      void open(id, true);
    },
    cancelPassword: () => setPromptOpen(false),
    isChosen,
  };
}
