import { errorText } from "./errorText";
import { currentTransport, isStringReply } from "./transport";

export type CommandArgs = Record<string, unknown>;

// An optional argument left undefined must reach the backend as absent, the
// same as the JSON the shell would build from it.
function withoutUndefined(args: CommandArgs): CommandArgs {
  const sent: CommandArgs = {};
  for (const [key, value] of Object.entries(args)) {
    if (value !== undefined) sent[key] = value;
  }
  return sent;
}

let inFlight = 0;
let lastSettledAt = Number.NEGATIVE_INFINITY;

/** The bridge's traffic: commands awaiting their reply, and when (Date.now()) the last one settled. */
export const bridgeTraffic = () => ({ inFlight, lastSettledAt });

/**
 * Sends one command (or "plugin:<group>|<operation>") and resolves with its
 * parsed value (a string reply handed over as its own text needs no parsing). Rejects with the plain error string, never an Error object.
 */
export async function invoke<T>(cmd: string, args: CommandArgs = {}): Promise<T> {
  let reply: unknown;
  inFlight++;
  try {
    reply = await currentTransport()(cmd, withoutUndefined(args));
  } catch (reason) {
    throw errorText(reason);
  } finally {
    inFlight--;
    lastSettledAt = Date.now();
  }
  if (isStringReply(reply)) return reply.string as T;
  if (typeof reply !== "string") {
    throw `Malformed reply to ${cmd}: expected JSON text, got ${typeof reply}`;
  }
  try {
    return JSON.parse(reply) as T;
  } catch (reason) {
    throw `Malformed reply to ${cmd}: ${errorText(reason)}`;
  }
}
