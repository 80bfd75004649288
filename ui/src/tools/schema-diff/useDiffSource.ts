import { useCallback, useEffect, useRef, useState } from "react";
import * as api from "../../api";
import { pickDefaultSchema } from "../../workspace/connectSettings";
import { readConnectSettings } from "../../workspace/liveSettings";
import { catalogStore } from "../../stores/catalogStore";
import { currentGeneration, useNewestReply, workspaceStore } from "../../stores/workspaceStore";
import { errorText } from "../../shell/errorText";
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
 * password, the user's own choice or a run does. Only the newest opening lands, in the
 * workspace's generation it was started in; a new generation opens the chosen source again.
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
  const openings = useNewestReply();
  const generation = workspaceStore((state) => state.generation);
  // The generation an opening under way was started in; null once the newest has landed.
  const unfinishedIn = useRef<number | null>(null);
  // The schema to show once the chosen source's list arrives, when the list holds it.
  const wantedSchema = useRef<string | null>(null);
  // The pair compared last is taken once, for the first choice the tool makes itself.
  const preference = useRef(preferred);
  // The source this tool has opened, closed again when it is left.
  const opened = useRef<string | null>(null);
  const reportError = useRef(onError);
  reportError.current = onError;

  const isChosen = useCallback((id: string) => chosen.current === id, []);

  const openSteps = useCallback(
    async (id: string, userChose: boolean, lands: () => boolean) => {
      const connection = catalogStore.getState().connections.find((c) => c.id === id);
      if (!connection) return;
      const settings = await readConnectSettings(connection);
      if (!lands()) return;
      if (!settings) {
        setNeedsPassword(true);
        if (userChose) setPromptOpen(true);
        return;
      }
      setNeedsPassword(false);
      try {
        await api.dbConnect(id, settings);
      } catch (reason) {
        if (lands()) reportError.current(`Source connection failed: ${errorText(reason)}`);
        return;
      }
      if (!lands()) {
        // A newer opening of the same source keeps the connection.
        if (!isChosen(id)) release(id);
        return;
      }
      opened.current = id;
      try {
        const list =
          family === "mysql" ? await api.getDatabases(id) : family === "sqlite" ? ["main"] : await api.getSchemas(id);
        if (!lands()) return;
        setSchemas(list);
        // As the workspace picks its own: "public" or "main" when listed, else the saved database.
        const wanted = wantedSchema.current;
        setSourceSchema(wanted !== null && list.includes(wanted) ? wanted : (pickDefaultSchema(list, connection.database) ?? ""));
      } catch (reason) {
        if (lands()) reportError.current(`Source connection failed: ${errorText(reason)}`);
      }
    },
    [family, isChosen],
  );

  const open = useCallback(
    async (id: string, userChose: boolean) => {
      const lands = openings.send({ wants: () => isChosen(id) });
      unfinishedIn.current = currentGeneration();
      try {
        await openSteps(id, userChose, lands);
      } finally {
        if (lands()) unfinishedIn.current = null;
      }
    },
    [isChosen, openSteps, openings],
  );

  const select = useCallback(
    (id: string, userChose: boolean, schema: string | null = null) => {
      wantedSchema.current = schema;
      if (opened.current !== null && opened.current !== id) release(opened.current);
      if (opened.current !== id) opened.current = null;
      chosen.current = id;
      openings.drop();
      setSourceId(id);
      setSchemas([]);
      setSourceSchema("");
      setNeedsPassword(false);
      setPromptOpen(false);
      if (!id) return;
      setSourceSchema(defaultSourceSchema(family));
      void open(id, userChose);
    },
    [family, open, openings],
  );

  // No source chosen while there is a candidate: the last one compared, else the first, is taken.
  useEffect(() => {
    if (sourceId) return;
    const last = preference.current;
    preference.current = undefined;
    if (last) select(last.sourceId, false, last.sourceSchema);
    else if (firstCandidate) select(firstCandidate, false);
  }, [sourceId, firstCandidate, select]);

  // An opening that a new generation of the workspace overtook starts again.
  useEffect(() => {
    const id = chosen.current;
    if (id && unfinishedIn.current !== null && unfinishedIn.current !== generation) void open(id, false);
  }, [generation, open]);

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
