/**
 * Carries one invocation to the backend; resolves with the reply's JSON text, or with a
 * `StringReply` where the reply is one string handed over as its own text.
 */
export type Transport = (cmd: string, args: Record<string, unknown>) => Promise<unknown>;

/** A reply that is one JSON string, as the string itself: nothing is left to parse. */
export interface StringReply {
  string: string;
}

export const isStringReply = (reply: unknown): reply is StringReply =>
  typeof reply === "object" && reply !== null && "string" in reply && typeof reply.string === "string";

/** The shell's operation that hands over one part of a long reply. */
export const REPLY_PART_COMMAND = "shell:reply_part";

/**
 * What the shell answers in place of a long reply, whose parts it holds: WebKit hands a reply
 * to the page in one task, and one of 20 MB stopped the page's frames for half a second.
 * `string`: the parts are a string's own text rather than JSON text. `first`: the first part,
 * which comes with the answer; the page asks for the others.
 */
interface PartedReply {
  parted: { id: number; parts: number; string: boolean };
  first?: unknown;
}

const isPartedReply = (reply: unknown): reply is PartedReply =>
  typeof reply === "object" && reply !== null && "parted" in reply && typeof reply.parted === "object";

/**
 * A long reply, taken a part at a time, each part its own message so that the page paints
 * between them. Resolves as a short reply would: JSON text, or a `StringReply`.
 */
export async function takeParts(
  { parted, first }: PartedReply,
  takePart: (request: { id: number; index: number }) => Promise<unknown>,
): Promise<string | StringReply> {
  const parts: string[] = [];
  const add = (part: unknown, index: number) => {
    if (typeof part !== "string") throw `Malformed part ${index} of a long reply: got ${typeof part}`;
    parts.push(part);
  };
  if (first !== undefined) add(first, 0);
  for (let index = parts.length; index < parted.parts; index++) add(await takePart({ id: parted.id, index }), index);
  const text = parts.join("");
  return parted.string ? { string: text } : text;
}

interface IpcMessageHandler {
  /** The arguments go as their JSON text (an object is also taken). */
  postMessage(message: { cmd: string; args: string | Record<string, unknown> }): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { ipc?: IpcMessageHandler } };
  }
}

export const NO_SHELL_ERROR =
  "The Marovent shell is not available: the interface is running outside its window";

/** The shell's answer to a message nested deeper than it reads (1,024 levels). */
export const TOO_DEEP_ERROR = "invalid message: nested too deeply";

// Arguments nested some tens of thousands deep exhaust JSON.stringify's stack; such a message
// gets the shell's own answer to a deep one, since WebKit would not carry it as an object either.
function argumentsText(args: Record<string, unknown>): string {
  try {
    return JSON.stringify(args);
  } catch (reason) {
    if (reason instanceof RangeError && /call stack/i.test(reason.message)) throw TOO_DEEP_ERROR;
    throw reason;
  }
}

// The shell fulfils a failed request with {error: text} rather than rejecting it: WebKit's
// rejection would end the text at its first U+0000.
function errorReply(reply: unknown): string | null {
  if (typeof reply !== "object" || reply === null || !("error" in reply)) return null;
  return typeof reply.error === "string" ? reply.error : null;
}

/**
 * The real path: the shell's "ipc" script-message handler, which replies. The arguments go as
 * their JSON text: WebKit takes a string at once, while walking an object costs it about a
 * millisecond a kilobyte, on the page's thread (a form of 500 columns waited 80 ms a keystroke).
 */
export const shellTransport: Transport = async (cmd, args) => {
  const ipc = globalThis.window?.webkit?.messageHandlers?.ipc;
  if (!ipc) throw NO_SHELL_ERROR;
  const send = async (cmd: string, args: Record<string, unknown>) => {
    const reply = await ipc.postMessage({ cmd, args: argumentsText(args) });
    const error = errorReply(reply);
    if (error !== null) throw error;
    return reply;
  };
  const reply = await send(cmd, args);
  return isPartedReply(reply) ? takeParts(reply, (request) => send(REPLY_PART_COMMAND, request)) : reply;
};

let current: Transport = shellTransport;

export function currentTransport(): Transport {
  return current;
}

/** Replaces the route to the backend (tests install a fake); null restores the shell. */
export function setTransport(transport: Transport | null): void {
  current = transport ?? shellTransport;
}
