import { useEffect, useRef, useState } from "react";
import * as api from "../api";
import { tabStore } from "../stores/tabStore";
import { CircleAlertIcon, CircleCheckIcon, RefreshIcon, SpinnerIcon } from "../widgets/icons";
import { workspaceStore } from "../stores/workspaceStore";

/** How long the outcome mark stays on the button. */
export const REFRESH_MARK_MS = 1500;

type Phase = "idle" | "running" | "done" | "failed";
const TOOLTIPS: Record<Phase, string> = {
  idle: "Refresh Database",
  running: "Refresh Database",
  done: "Refreshed",
  failed: "Refresh failed",
};

/** Reloads the databases, the schemas and the current schema's tables, one after the other. */
export async function refreshExplorer(connectionId: string): Promise<void> {
  const databases = await api.getDatabases(connectionId);
  const schemas = await api.getSchemas(connectionId);
  const tables = await api.getTables(connectionId, workspaceStore.getState().currentSchema ?? undefined);
  workspaceStore.getState().populate(databases, schemas, tables);
}

/** Reloads the three lists; the button shows how it went for a moment. */
export function RefreshButton({ connectionId }: { connectionId: string }) {
  const [phase, setPhase] = useState<Phase>("idle");
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const refresh = async () => {
    setPhase("running");
    let outcome: Phase = "done";
    try {
      await refreshExplorer(connectionId);
    } catch {
      outcome = "failed";
    }
    setPhase(outcome);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setPhase("idle"), REFRESH_MARK_MS);
  };
  const icon =
    phase === "running" ? (
      <SpinnerIcon size="0.9rem" />
    ) : phase === "done" ? (
      <CircleCheckIcon size="0.9rem" className="viewer-mark--done" />
    ) : phase === "failed" ? (
      <CircleAlertIcon size="0.9rem" className="viewer-mark--failed" />
    ) : (
      <RefreshIcon size="0.9rem" />
    );
  return (
    <button
      type="button"
      className="viewer-tool"
      aria-label="Refresh"
      title={TOOLTIPS[phase]}
      data-phase={phase}
      disabled={phase === "running"}
      onClick={() => void refresh()}
    >
      {icon}
    </button>
  );
}
