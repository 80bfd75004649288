// A default port is a whole number 1..65535 or nothing. Anything else is never
// written: a stored fraction would make every later read fall back to the
// built-in ports and lose all the user's own.

export const PORT_HINT = "Enter a whole number from 1 to 65535";

export type PortReading = { ok: true; port: number | null } | { ok: false };

/** Reads an input's text: empty means no default port. */
export function readPort(text: string): PortReading {
  if (text === "") return { ok: true, port: null };
  if (!/^[0-9]+$/.test(text)) return { ok: false };
  const port = Number(text);
  return port >= 1 && port <= 65535 ? { ok: true, port } : { ok: false };
}

/** The stored ports with one engine's member replaced, as compact JSON text. */
export function portsText(
  ports: Readonly<Record<string, number | null>>,
  engine: string,
  port: number | null,
): string {
  return JSON.stringify({ ...ports, [engine]: port });
}
