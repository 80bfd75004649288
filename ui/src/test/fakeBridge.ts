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

/**
 * Stands in for a backend that answers when the test says: every command waits, and
 * `answer(value)` replies to the oldest one still waiting.
 */
export function installHeldBridge() {
  const sent: string[] = [];
  const answers: ((reply: string) => void)[] = [];
  setTransport((cmd) => {
    sent.push(cmd);
    return new Promise<string>((resolve) => answers.push(resolve));
  });
  return { sent, answer: (value: unknown) => answers.shift()?.(JSON.stringify(value)) };
}
