import { setTransport } from "../shell/transport";

export interface SentCommand {
  cmd: string;
  args: Record<string, unknown>;
}

/** Answers one command: its value, or a throw that becomes the rejection. */
export type FakeHandler = (args: Record<string, unknown>) => unknown;

/**
 * Stands in for the backend: replies as the shell does (JSON text of the
 * value; unknown names are "Command {} not found") and records what was sent.
 */
export function installFakeBridge(handlers: Record<string, FakeHandler> = {}): SentCommand[] {
  const sent: SentCommand[] = [];
  setTransport(async (cmd, args) => {
    sent.push({ cmd, args });
    const handler = handlers[cmd];
    if (!handler) throw `Command ${cmd} not found`;
    return JSON.stringify((await handler(args)) ?? null);
  });
  return sent;
}
