import type { Connection, DbType } from "../api/types";
import { engineInfo, URL_SCHEMES } from "./engines";

/** The host a URL without one points at. */
export const LOOPBACK_HOST = "localhost";

function parsed(text: string): { url: URL; engine: DbType } | null {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  let url: URL;
  try {
    url = new URL(trimmed);
  } catch {
    return null;
  }
  const engine = Object.hasOwn(URL_SCHEMES, url.protocol) ? URL_SCHEMES[url.protocol]! : null;
  return engine ? { url, engine } : null;
}

/** Whether the text is an absolute URL of one of the database schemes; "redis:" alone counts. */
export function isConnectionUrl(text: string): boolean {
  return parsed(text) !== null;
}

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
  const found = parsed(text);
  if (!found) return null;
  const { url, engine } = found;
  const username = orNull(decoded(url.username));
  const password = orNull(decoded(url.password));

  if (engine === "sqlite") {
    const host = url.pathname !== "" ? decoded(url.pathname) : bareHost(url.hostname);
    return { db_type: "sqlite", host, port: null, username, password, database: null };
  }
  return {
    db_type: engine,
    host: url.hostname === "" ? LOOPBACK_HOST : bareHost(url.hostname),
    port: url.port !== "" ? Number(url.port) : (engineInfo(engine)?.defaultPort ?? null),
    username,
    password,
    database: orNull(decoded(url.pathname.replace(/^\//, ""))),
  };
}

type UrlFields = Pick<Connection, "db_type" | "host" | "port" | "username" | "database" | "ssl_mode">;

function userPart(username: string | null, password: string | null): string {
  const user = username ? encodeURIComponent(username) : "";
  if (password !== null) return `${user}:${encodeURIComponent(password)}@`;
  return user ? `${user}@` : "";
}

/** The connection as a URL for the clipboard; the host itself is written as stored. */
export function buildConnectionUrl(connection: UrlFields, password: string | null): string {
  if (connection.db_type === "sqlite") return `sqlite://${connection.host}`;
  const port = connection.port !== null && connection.port !== undefined ? `:${connection.port}` : "";
  const database = connection.database ? `/${encodeURIComponent(connection.database)}` : "";
  const scheme = engineInfo(connection.db_type)?.scheme ?? connection.db_type;
  let url = `${scheme}://${userPart(connection.username, password)}${connection.host}${port}${database}`;
  if (connection.db_type === "postgresql" && connection.ssl_mode && connection.ssl_mode !== "disable") {
    url += `?sslmode=${encodeURIComponent(connection.ssl_mode)}`;
  }
  return url;
}
