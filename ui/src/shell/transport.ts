/** Carries one invocation to the backend; resolves with the reply's JSON text. */
export type Transport = (cmd: string, args: Record<string, unknown>) => Promise<unknown>;

interface IpcMessageHandler {
  postMessage(message: { cmd: string; args: Record<string, unknown> }): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { ipc?: IpcMessageHandler } };
  }
}

export const NO_SHELL_ERROR =
  "The Marovent shell is not available: the interface is running outside its window";

/** The real path: the shell's "ipc" script-message handler, which replies. */
export const shellTransport: Transport = (cmd, args) => {
  const ipc = globalThis.window?.webkit?.messageHandlers?.ipc;
  if (!ipc) return Promise.reject(NO_SHELL_ERROR);
  return ipc.postMessage({ cmd, args });
};

let current: Transport = shellTransport;

export function currentTransport(): Transport {
  return current;
}

/** Replaces the route to the backend (tests install a fake); null restores the shell. */
export function setTransport(transport: Transport | null): void {
  current = transport ?? shellTransport;
}
