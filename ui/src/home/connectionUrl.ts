import type { Connection } from "../api/types";

/** Schemes a pasted URL may carry, with the engine each stands for. */
export const URL_SCHEMES: Readonly<Record<string, { engine: string; defaultPort: number | null }>> = {
  "postgresql:": { engine: "postgresql", defaultPort: 5432 },
  "postgres:": { engine: "postgresql", defaultPort: 5432 },
  "mysql:": { engine: "mysql", defaultPort: 3306 },
  "mariadb:": { engine: "mariadb", defaultPort: 3306 },
  "sqlite:": { engine: "sqlite", defaultPort: null },
  "file:": { engine: "sqlite", defaultPort: null },
  "redis:": { engine: "redis", defaultPort: 6379 },
  "rediss:": { engine: "redis", defaultPort: 6379 },
};

/** Whether the text is an absolute URL of one of the database schemes; "redis:" alone counts. */
export function isConnectionUrl(text: string): boolean {
  const trimmed = text.trim();
  if (trimmed === "") return false;
  let url: URL;
  try {
    url = new URL(trimmed);
  } catch {
    return false;
  }
  return Object.hasOwn(URL_SCHEMES, url.protocol);
}

type UrlFields = Pick<
  Connection,
  "db_type" | "host" | "port" | "username" | "database" | "ssl_mode"
>;

function userPart(username: string | null, password: string | null): string {
  const user = username ? encodeURIComponent(username) : "";
  if (password !== null) return `${user}:${encodeURIComponent(password)}@`;
  return user ? `${user}@` : "";
}

const SERVER_SCHEMES: Readonly<Record<string, string>> = {
  postgresql: "postgresql://",
  mysql: "mysql://",
  mariadb: "mariadb://",
  redis: "redis://",
};

/** The connection as a URL for the clipboard; the host itself is written as stored. */
export function buildConnectionUrl(connection: UrlFields, password: string | null): string {
  if (connection.db_type === "sqlite") return `sqlite://${connection.host}`;
  const port = connection.port !== null && connection.port !== undefined ? `:${connection.port}` : "";
  const database = connection.database ? `/${encodeURIComponent(connection.database)}` : "";
  const scheme = SERVER_SCHEMES[connection.db_type] ?? `${connection.db_type}://`;
  let url = `${scheme}${userPart(connection.username, password)}${connection.host}${port}${database}`;
  if (connection.db_type === "postgresql" && connection.ssl_mode && connection.ssl_mode !== "disable") {
    url += `?sslmode=${encodeURIComponent(connection.ssl_mode)}`;
  }
  return url;
}
