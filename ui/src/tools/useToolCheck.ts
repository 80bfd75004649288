import { useEffect, useState } from "react";
import * as api from "../api";
import { missingTools, toolsNeeded, type JobForm, type ToolEngine, type ToolState, type ToolStatus } from "./toolEngine";

export type ToolCheck =
  /** The probe has not answered yet: the form hides its fields. */
  | { state: "checking" }
  /** SQLite, or no engine chosen: nothing to check. */
  | { state: "none" }
  | { state: "done"; tools: ToolState[] };

function probe(engine: Exclude<ToolEngine, "sqlite">): Promise<ToolStatus> {
  const sent: Promise<ToolStatus> = engine === "postgresql" ? api.detectPgTools() : api.detectMysqlTools();
  // A failed probe stands for every tool missing.
  return sent.catch(() => missingTools(engine)!);
}

/**
 * Asks the engine's probe which of the form's tools are there, again whenever `key` (the
 * connection, or the sync's source) or the engine changes; an answer for an earlier key is
 * dropped.
 */
export function useToolCheck(form: JobForm, engine: ToolEngine | null, key: string): ToolCheck {
  const asked = `${form}\u0000${engine}\u0000${key}`;
  const [answer, setAnswer] = useState<{ asked: string; tools: ToolState[] } | null>(null);
  useEffect(() => {
    if (engine === null || engine === "sqlite") return;
    let current = true;
    void probe(engine).then((status) => {
      if (current) setAnswer({ asked, tools: toolsNeeded(form, engine, status) });
    });
    return () => {
      current = false;
    };
  }, [form, engine, asked]);
  if (engine === null || engine === "sqlite") return { state: "none" };
  // Until the answer to this very question arrives, the form waits.
  return answer?.asked === asked ? { state: "done", tools: answer.tools } : { state: "checking" };
}

/**
 * The schemas of a PostgreSQL connection for the "Schema (optional)" choice; empty for the
 * other engines, while loading and when the list fails.
 */
export function useSchemaChoices(connectionId: string | null, engine: ToolEngine | null): string[] {
  const [schemas, setSchemas] = useState<string[]>([]);
  useEffect(() => {
    setSchemas([]);
    if (!connectionId || engine !== "postgresql") return;
    let current = true;
    api.getSchemas(connectionId).then(
      (names) => current && setSchemas(names),
      () => {},
    );
    return () => {
      current = false;
    };
  }, [connectionId, engine]);
  return schemas;
}
