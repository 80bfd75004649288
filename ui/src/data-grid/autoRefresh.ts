import { useEffect } from "react";

export const REFRESH_CHOICES: [number, string][] = [
  [0, "Off"],
  [5_000, "5s"],
  [10_000, "10s"],
  [30_000, "30s"],
  [60_000, "1m"],
  [300_000, "5m"],
];

export const refreshLabel = (interval: number) =>
  REFRESH_CHOICES.find(([ms]) => ms === interval)?.[1] ?? `${Math.round(interval / 1000)}s`;

/**
 * One timer of the interval while the active tab is not loading; it starts
 * again whenever the interval, the tab or the loading state changes, so the
 * refreshes are spaced by the interval after each completed load.
 */
export function useAutoRefresh(interval: number, tabId: string | null, loading: boolean, refresh: (id: string) => void) {
  useEffect(() => {
    if (interval <= 0 || tabId === null || loading) return;
    const timer = setTimeout(() => refresh(tabId), interval);
    return () => clearTimeout(timer);
  }, [interval, tabId, loading, refresh]);
}
