import { beforeEach, describe, expect, it } from "vitest";
import { installFakeBridge } from "../test/fakeBridge";
import { settingsStore } from "./settingsStore";

const initial = settingsStore.getState();
const store = () => settingsStore.getState();

beforeEach(() => settingsStore.setState(initial, true));

describe("settingsStore", () => {
  it("keeps the earlier record when a later read fails, and clears the error on the next success", async () => {
    let reply: unknown = { theme: "light" };
    installFakeBridge({
      get_settings: () => {
        if (reply instanceof Error) throw reply.message;
        return reply;
      },
    });
    expect(store().settings).toBeNull();
    await store().load();
    expect(store()).toMatchObject({ settings: { theme: "light" }, error: null, loading: false });

    reply = new Error("database is locked");
    await store().load();
    expect(store()).toMatchObject({ settings: { theme: "light" }, error: "database is locked", loading: false });

    reply = { theme: "dark" };
    await store().load();
    expect(store()).toMatchObject({ settings: { theme: "dark" }, error: null });
  });

  it("reads again after a write, and hands a failed write to the caller without a read", async () => {
    const stored: Record<string, string> = {};
    const sent = installFakeBridge({
      update_setting: ({ key, value }) => {
        if (key === "bad") throw "refused";
        stored[key as string] = value as string;
        return null;
      },
      get_settings: () => ({ ...stored }),
    });
    await store().updateSetting("theme", "light");
    expect(store().settings).toEqual({ theme: "light" });
    await expect(store().updateSetting("bad", "x")).rejects.toBe("refused");
    expect(sent.map((s) => s.cmd)).toEqual(["update_setting", "get_settings", "update_setting"]);
  });
});
