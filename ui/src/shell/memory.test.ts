import { describe, expect, it } from "vitest";
import { installHeldBridge } from "../test/fakeBridge";
import { setTransport } from "./transport";
import { releasePageMemory } from "./memory";

const RELEASE = "plugin:webview|release_memory";

describe("releasePageMemory", () => {
  it.each([
    ["the shell gave the memory back", async () => "true", true],
    ["the shell has no extension to do it", async () => "false", false],
    ["there is no shell", async () => Promise.reject("Command not found"), false],
  ])("resolves as %s", async (_, reply, released) => {
    const sent: string[] = [];
    setTransport((cmd) => {
      sent.push(cmd);
      return reply();
    });
    await expect(releasePageMemory()).resolves.toBe(released);
    expect(sent).toEqual([RELEASE]);
  });

  it("serves the calls made while one runs by a single one after it", async () => {
    const shell = installHeldBridge();
    const first = releasePageMemory();
    const later = [releasePageMemory(), releasePageMemory(), releasePageMemory()];
    expect(shell.sent).toEqual([RELEASE]);
    shell.answer(true);
    await expect(first).resolves.toBe(true);
    await Promise.resolve();
    expect(shell.sent).toEqual([RELEASE, RELEASE]);
    shell.answer(true);
    await expect(Promise.all(later)).resolves.toEqual([true, true, true]);
    // Once none runs, a call is sent at once.
    const again = releasePageMemory();
    expect(shell.sent).toHaveLength(3);
    shell.answer(false);
    await expect(again).resolves.toBe(false);
  });
});
