import type { DbType } from "../api/types";

/** Schemes a pasted URL may carry, with the engine and the port a URL without one gets. */
export const URL_SCHEMES: Readonly<Record<string, { engine: DbType; port: number | null }>> = {
  "postgresql:": { engine: "postgresql", port: 5432 },
  "postgres:": { engine: "postgresql", port: 5432 },
  "mysql:": { engine: "mysql", port: 3306 },
  "mariadb:": { engine: "mariadb", port: 3306 },
  "sqlite:": { engine: "sqlite", port: null },
  "file:": { engine: "sqlite", port: null },
  "redis:": { engine: "redis", port: 6379 },
  "rediss:": { engine: "redis", port: 6379 },
};

/** The host a URL without one points at. */
export const LOOPBACK_HOST = "localhost";

export interface ParsedConnectionUrl {
  db_type: DbType;
  host: string;
  port: number | null;
  username: string | null;
  password: string | null;
  database: string | null;
}

// The URL keeps credentials and path percent-encoded; the fields hold what the
// user means, so that a URL copied from a card and pasted back logs in. A
// malformed escape is kept as typed rather than refused.
function decoded(part: string): string {
  try {
    return decodeURIComponent(part);
  } catch {
    return part;
  }
}

const orNull = (text: string) => (text === "" ? null : text);

// The parser keeps an IPv6 literal in brackets; the drivers want the address.
function bareHost(hostname: string): string {
  return hostname.startsWith("[") && hostname.endsWith("]") ? hostname.slice(1, -1) : hostname;
}

/** Reads a database URL into form fields; null when the text is not one. The query part is ignored. */
export function parseConnectionUrl(text: string): ParsedConnectionUrl | null {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  let url: URL;
  try {
    url = new URL(trimmed);
  } catch {
    return null;
  }
  if (!Object.hasOwn(URL_SCHEMES, url.protocol)) return null;
  const scheme = URL_SCHEMES[url.protocol]!;
  const username = orNull(decoded(url.username));
  const password = orNull(decoded(url.password));

  if (scheme.engine === "sqlite") {
    const host = url.pathname !== "" ? decoded(url.pathname) : bareHost(url.hostname);
    return { db_type: "sqlite", host, port: null, username, password, database: null };
  }
  return {
    db_type: scheme.engine,
    host: url.hostname === "" ? LOOPBACK_HOST : bareHost(url.hostname),
    port: url.port !== "" ? Number(url.port) : scheme.port,
    username,
    password,
    database: orNull(decoded(url.pathname.replace(/^\//, ""))),
  };
}
