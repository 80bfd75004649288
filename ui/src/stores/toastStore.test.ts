import { beforeEach, describe, expect, it, vi } from "vitest";

// A fresh module per test: the id counter starts at 1 on every page load.
async function freshToastStore() {
  vi.resetModules();
  const { toastStore, TOAST_LIFETIME_MS } = await import("./toastStore");
  return { toastStore, lifetime: TOAST_LIFETIME_MS };
}

const ids = (store: Awaited<ReturnType<typeof freshToastStore>>["toastStore"]) =>
  store.getState().notifications.map((toast) => toast.id);

beforeEach(() => {
  vi.useFakeTimers();
});

describe("toastStore", () => {
  it("numbers toasts notif-1, notif-2 … in arrival order, info by default", async () => {
    const { toastStore } = await freshToastStore();
    toastStore.getState().notify("Saved", "success");
    toastStore.getState().notify("Heads up");
    expect(toastStore.getState().notifications).toEqual([
      { id: "notif-1", message: "Saved", type: "success" },
      { id: "notif-2", message: "Heads up", type: "info" },
    ]);
  });

  it("expires each toast 4000 ms after it was posted, on its own timer", async () => {
    const { toastStore, lifetime } = await freshToastStore();
    expect(lifetime).toBe(4000);
    toastStore.getState().notify("first");
    vi.advanceTimersByTime(1000);
    toastStore.getState().notify("second");

    vi.advanceTimersByTime(2999);
    expect(ids(toastStore)).toEqual(["notif-1", "notif-2"]);
    vi.advanceTimersByTime(1);
    expect(ids(toastStore)).toEqual(["notif-2"]);
    vi.advanceTimersByTime(999);
    expect(ids(toastStore)).toEqual(["notif-2"]);
    vi.advanceTimersByTime(1);
    expect(ids(toastStore)).toEqual([]);
  });

  it("removes a dismissed toast at once and leaves the others' timers alone", async () => {
    const { toastStore } = await freshToastStore();
    toastStore.getState().notify("first");
    vi.advanceTimersByTime(500);
    toastStore.getState().notify("second");
    toastStore.getState().dismiss("notif-1");
    expect(ids(toastStore)).toEqual(["notif-2"]);

    // The dismissed toast's expiry must not take another toast with it.
    vi.advanceTimersByTime(3500);
    expect(ids(toastStore)).toEqual(["notif-2"]);
    vi.advanceTimersByTime(500);
    expect(ids(toastStore)).toEqual([]);
  });
});
