import { afterEach, describe, expect, it } from "vitest";
import { invoke } from "./invoke";
import { NO_SHELL_ERROR, REPLY_PART_COMMAND, TOO_DEEP_ERROR } from "./transport";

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

  // The shell's answer to a long reply, with its first part unless told otherwise, whose other
  // parts it then hands over one message each while it holds them.
  const partedShell =
    (parts: unknown[], string: boolean, held = true, withFirst = true): PostMessage =>
    async ({ cmd, args }) => {
      if (cmd !== REPLY_PART_COMMAND)
        return { parted: { id: 7, parts: parts.length, string }, ...(withFirst ? { first: parts[0] } : {}) };
      const { id, index } = JSON.parse(args as string) as { id: number; index: number };
      return held && id === 7 ? parts[index] : { error: "the rest of this reply is no longer held" };
    };

  it.each([
    ["JSON text, parsed once whole", ['{"rows":[[1,', '"a"]]}'], false, true, { rows: [[1, "a"]] }],
    ["a string's own text, taken as it is", ['{"key": "v', 'v\\"}'], true, true, '{"key": "vv\\"}'],
    ["one part", ["[1]"], false, true, [1]],
    ["parts without the first in the answer", ['{"rows":[[1,', '"a"]]}'], false, false, { rows: [[1, "a"]] }],
  ])("takes a long reply given in parts as %s", async (_case, parts, string, withFirst, value) => {
    const sent = installWebkitIpc(partedShell(parts, string, true, withFirst));
    await expect(invoke("get_cell_value", { column: "doc" })).resolves.toEqual(value);
    // The parts not in the answer are asked for, each once.
    const asked = parts.map((_part, index) => index).slice(withFirst ? 1 : 0);
    expect(sent).toEqual([
      { cmd: "get_cell_value", args: { column: "doc" } },
      ...asked.map((index) => ({ cmd: REPLY_PART_COMMAND, args: { id: 7, index } })),
    ]);
  });

  it.each([
    ["a part the shell no longer holds", partedShell(["[1", "]"], false, false), "the rest of this reply is no longer held"],
    ["a first part that is not text", partedShell([5], false), "Malformed part 0 of a long reply: got number"],
    ["a later part that is not text", partedShell(["[1", 5], false), "Malformed part 1 of a long reply: got number"],
  ])("rejects a long reply with %s", async (_case, shell, text) => {
    installWebkitIpc(shell);
    await expect(invoke("cmd")).rejects.toBe(text);
  });

  it("rejects with a string when the reply is not valid JSON", async () => {
    installWebkitIpc(async () => "{oops");
    const failure = await invoke("cmd").catch((reason: unknown) => reason);
    expect(typeof failure).toBe("string");
    expect(failure).toMatch(/^Malformed reply to cmd: /);
  });
});
