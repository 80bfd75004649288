import type { DbType } from "../api/types";

export interface Engine {
  id: DbType;
  label: string;
  /** Brand colour of the engine's icon and badge. */
  color: string;
  /** Two letters for the badge of the provider grid. */
  mark: string;
  /** The port a connection of the engine gets when nothing else says; none for a file. */
  defaultPort: number | null;
  /** The scheme its connection URLs are written with. */
  scheme: string;
  /** Whether the settings screen offers a default port for it. */
  portSetting: boolean;
}

/** Every engine the interface offers, in the order menus and grids list them. */
export const ENGINES: readonly Engine[] = [
  { id: "postgresql", label: "PostgreSQL", color: "#4169E1", mark: "Pg", defaultPort: 5432, scheme: "postgresql", portSetting: true },
  { id: "mysql", label: "MySQL", color: "#4479A1", mark: "My", defaultPort: 3306, scheme: "mysql", portSetting: true },
  { id: "mariadb", label: "MariaDB", color: "#003545", mark: "Ma", defaultPort: 3306, scheme: "mariadb", portSetting: false },
  { id: "sqlite", label: "SQLite", color: "#003B57", mark: "Sq", defaultPort: null, scheme: "sqlite", portSetting: true },
  { id: "redis", label: "Redis", color: "#FF4438", mark: "Rd", defaultPort: 6379, scheme: "redis", portSetting: true },
];

export const ENGINE_IDS: readonly DbType[] = ENGINES.map((engine) => engine.id);

/** The engine of a record's db_type; undefined for one the interface does not know. */
export function engineInfo(dbType: string): Engine | undefined {
  return ENGINES.find((engine) => engine.id === dbType);
}

/** Schemes a typed or pasted URL may carry, with the engine each stands for. */
export const URL_SCHEMES: Readonly<Record<string, DbType>> = {
  "postgresql:": "postgresql",
  "postgres:": "postgresql",
  "mysql:": "mysql",
  "mariadb:": "mariadb",
  "sqlite:": "sqlite",
  "file:": "sqlite",
  "redis:": "redis",
  "rediss:": "redis",
};

// An engine the table does not know still needs a port for a new connection.
const FALLBACK_PORT = 5432;

/** The port a new connection of the engine starts with: the user's setting, else the engine's own. */
export function defaultPortFor(
  engine: string,
  defaultPorts?: Readonly<Record<string, number | null>> | null,
): number {
  const chosen = defaultPorts?.[engine];
  if (typeof chosen === "number") return chosen;
  return engineInfo(engine)?.defaultPort ?? FALLBACK_PORT;
}

/** The default ports the settings screen starts from when the record has none. */
export const FALLBACK_PORTS: Readonly<Record<string, number | null>> = Object.fromEntries(
  ENGINES.filter((engine) => engine.portSetting).map((engine) => [engine.id, engine.defaultPort]),
);
