import { afterEach, describe, expect, it } from "vitest";
import { invoke } from "./invoke";
import { NO_SHELL_ERROR, TOO_DEEP_ERROR } from "./transport";

type Message = { cmd: string; args: string | Record<string, unknown> };
type PostMessage = (message: Message) => Promise<unknown>;

// Plays WebKit's "ipc" handler so the real shell transport is exercised. Each message is kept
// as posted and with its arguments read back as the shell reads them.
let posted: Message[] = [];
function installWebkitIpc(postMessage: PostMessage) {
  const sent: { cmd: string; args: Record<string, unknown> }[] = [];
  posted = [];
  window.webkit = {
    messageHandlers: {
      ipc: {
        postMessage: (message) => {
          posted.push(message);
          const { cmd, args } = message;
          sent.push({ cmd, args: typeof args === "string" ? (JSON.parse(args) as Record<string, unknown>) : args });
          return postMessage(message);
        },
      },
    },
  };
  return sent;
}

afterEach(() => {
  delete window.webkit;
});

describe("invoke through the shell's ipc handler", () => {
  it("rejects with a plain string outside the shell", async () => {
    await expect(invoke("get_settings")).rejects.toBe(NO_SHELL_ERROR);
  });

  it("sends {cmd, args} with the arguments as JSON text and resolves with the parsed reply", async () => {
    const sent = installWebkitIpc(async () => '{"theme":"dark","tag_ids":["a"]}');
    await expect(invoke("get_tags", { limit: 3 })).resolves.toEqual({
      theme: "dark",
      tag_ids: ["a"],
    });
    expect(sent).toEqual([{ cmd: "get_tags", args: { limit: 3 } }]);
    // As text: WebKit takes a string at once but walks an object slowly.
    expect(posted).toEqual([{ cmd: "get_tags", args: '{"limit":3}' }]);
  });

  it("sends an empty object for a command without arguments", async () => {
    const sent = installWebkitIpc(async () => "null");
    await expect(invoke("get_folders")).resolves.toBeNull();
    expect(sent[0]?.args).toEqual({});
  });

  it("leaves out undefined arguments but keeps null ones", async () => {
    const sent = installWebkitIpc(async () => "null");
    await invoke("plugin:window|set_theme", { theme: null, extra: undefined });
    expect(sent[0]?.args).toEqual({ theme: null });
    expect("extra" in (sent[0]?.args ?? {})).toBe(false);
  });

  it.each([
    ["an Error", () => Promise.reject(new Error("Connection not found")), "Connection not found"],
    ["a string", () => Promise.reject("Connection not found"), "Connection not found"],
    ["an object with a message", () => Promise.reject({ message: "denied" }), "denied"],
    [
      "a synchronous throw",
      () => {
        throw new Error("DataCloneError");
      },
      "DataCloneError",
    ],
    [
      "an error reply whose text holds U+0000",
      () => Promise.resolve({ error: "Database type 'a\u0000b' not yet supported" }),
      "Database type 'a\u0000b' not yet supported",
    ],
    ["a reply that is not text", () => Promise.resolve(42), "Malformed reply to cmd: expected JSON text, got number"],
  ])("rejects with the plain error string when the shell gives %s", async (_case, reply, text) => {
    installWebkitIpc(reply as PostMessage);
    const failure = await invoke("cmd").then(
      () => "resolved",
      (reason: unknown) => reason,
    );
    expect(failure).toBe(text);
    expect(typeof failure).toBe("string");
  });

  it("answers arguments too deep to write as text as the shell answers a deep message", async () => {
    installWebkitIpc(async () => "5");
    let deep: unknown = 5;
    for (let i = 0; i < 1_000_000; ++i) deep = [deep];
    await expect(invoke("take_int", { n: deep })).rejects.toBe(TOO_DEEP_ERROR);
    // Nothing was posted, and the next message goes as before.
    expect(posted).toEqual([]);
    await expect(invoke("take_int", { n: 5 })).resolves.toBe(5);
    expect(posted).toEqual([{ cmd: "take_int", args: '{"n":5}' }]);
  });

  it("rejects with a string when the reply is not valid JSON", async () => {
    installWebkitIpc(async () => "{oops");
    const failure = await invoke("cmd").catch((reason: unknown) => reason);
    expect(typeof failure).toBe("string");
    expect(failure).toMatch(/^Malformed reply to cmd: /);
  });
});
