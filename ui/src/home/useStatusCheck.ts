import { useCallback, useEffect, useRef, useState } from "react";
import * as api from "../api";
import type { Connection, TestConnectionResult } from "../api/types";
import { connectionConfig } from "../stores/catalog";

export const STATUS_CHECK_INTERVAL_MS = 2000;
export const STATUS_RESULT_MS = 5000;

export type StatusState = "idle" | "checking" | "online" | "offline";

export interface Status {
  state: StatusState;
  details: string;
}

/** "{version} · {n}ms" from what the reply carries. */
export function onlineDetails(result: TestConnectionResult): string {
  const parts: string[] = [];
  if (result.server_version) parts.push(result.server_version);
  if (result.latency_ms !== undefined && result.latency_ms !== null) parts.push(`${result.latency_ms}ms`);
  return parts.join(" · ");
}

async function check(connection: Connection): Promise<Status> {
  try {
    const password = await api.getConnectionPassword(connection.id);
    const result = await api.testConnection(connectionConfig(connection, { password }));
    return result.ok
      ? { state: "online", details: onlineDetails(result) }
      : { state: "offline", details: result.error || "offline" };
  } catch (reason) {
    // The backend's own error strings are not shown; a fault of ours is.
    return { state: "offline", details: reason instanceof Error ? reason.message : "offline" };
  }
}

/** One card's status check: at most one at a time, at most one start every 2 s. */
export function useStatusCheck(connection: Connection) {
  const [status, setStatus] = useState<Status>({ state: "idle", details: "" });
  const lastStart = useRef(-Infinity);
  const running = useRef(false);
  const resetTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const mounted = useRef(true);
  const connectionRef = useRef(connection);
  connectionRef.current = connection;

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      clearTimeout(resetTimer.current);
    };
  }, []);

  const start = useCallback(async () => {
    const now = Date.now();
    if (running.current || now - lastStart.current < STATUS_CHECK_INTERVAL_MS) return;
    running.current = true;
    lastStart.current = now;
    setStatus({ state: "checking", details: "" });
    const result = await check(connectionRef.current);
    running.current = false;
    if (!mounted.current) return;
    setStatus(result);
    clearTimeout(resetTimer.current);
    resetTimer.current = setTimeout(() => setStatus({ state: "idle", details: "" }), STATUS_RESULT_MS);
  }, []);

  return { status, start };
}
