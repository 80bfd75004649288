import { renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { refreshLabel, useAutoRefresh } from "./autoRefresh";

describe("auto-refresh", () => {
  it("refreshes the active tab one interval after each completed load, never while loading", () => {
    vi.useFakeTimers();
    const refresh = vi.fn();
    const hook = renderHook((p: { loading: boolean; tab: string | null; ms: number }) => useAutoRefresh(p.ms, p.tab, p.loading, refresh), {
      initialProps: { loading: false, tab: "tab-1", ms: 5000 },
    });
    vi.advanceTimersByTime(4999);
    expect(refresh).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(refresh).toHaveBeenCalledWith("tab-1");
    hook.rerender({ loading: true, tab: "tab-1", ms: 5000 });
    vi.advanceTimersByTime(20_000);
    expect(refresh).toHaveBeenCalledTimes(1);
    hook.rerender({ loading: false, tab: "tab-2", ms: 5000 });
    vi.advanceTimersByTime(5000);
    expect(refresh).toHaveBeenLastCalledWith("tab-2");
    hook.rerender({ loading: false, tab: "tab-2", ms: 0 });
    vi.advanceTimersByTime(60_000);
    expect(refresh).toHaveBeenCalledTimes(2);
  });

  it.each([
    [0, "Off"],
    [5000, "5s"],
    [60_000, "1m"],
    [300_000, "5m"],
  ])("%i ms reads %s", (ms, label) => expect(refreshLabel(ms)).toBe(label));
});
