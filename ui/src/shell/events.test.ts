import { describe, expect, it, vi } from "vitest";
import { listen } from "./events";

describe("backend events", () => {
  it("defines the page's event entry point as soon as the module loads", () => {
    expect(typeof window.__maroventEvent).toBe("function");
  });

  it("delivers the payload to listeners of that event only, until unlistened", async () => {
    const progress = vi.fn();
    const other = vi.fn();
    const unlisten = await listen("backup-progress", progress);
    await listen("export-progress", other);

    window.__maroventEvent?.("backup-progress", { job_id: "j1", status: "completed" });
    expect(progress).toHaveBeenCalledWith({ job_id: "j1", status: "completed" });
    expect(other).not.toHaveBeenCalled();

    unlisten();
    unlisten(); // a second call is harmless
    window.__maroventEvent?.("backup-progress", { job_id: "j2" });
    expect(progress).toHaveBeenCalledTimes(1);
  });

  it("keeps delivering to the other listeners when one throws or unlistens itself", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const received: string[] = [];
    await listen("export-progress", () => {
      throw new Error("broken listener");
    });
    const stopSelf = await listen("export-progress", () => {
      received.push("self");
      stopSelf();
    });
    await listen("export-progress", () => received.push("last"));

    window.__maroventEvent?.("export-progress", {});
    window.__maroventEvent?.("export-progress", {});
    expect(received).toEqual(["self", "last", "last"]);
    expect(errors).toHaveBeenCalledTimes(2);
    errors.mockRestore();
  });

  it("ignores an event nobody listens to", () => {
    expect(() => window.__maroventEvent?.("nobody-listens", 1)).not.toThrow();
  });
});
