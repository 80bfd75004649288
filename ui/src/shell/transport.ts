/** Carries one invocation to the backend; resolves with the reply's JSON text. */
export type Transport = (cmd: string, args: Record<string, unknown>) => Promise<unknown>;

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
  const reply = await ipc.postMessage({ cmd, args: argumentsText(args) });
  const error = errorReply(reply);
  if (error !== null) throw error;
  return reply;
};

let current: Transport = shellTransport;

export function currentTransport(): Transport {
  return current;
}

/** Replaces the route to the backend (tests install a fake); null restores the shell. */
export function setTransport(transport: Transport | null): void {
  current = transport ?? shellTransport;
}
