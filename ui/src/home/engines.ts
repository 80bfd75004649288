export interface EngineInfo {
  label: string;
  color: string;
}

/** Engines in the order the filter menu offers them. */
export const ENGINES: Readonly<Record<string, EngineInfo>> = {
  postgresql: { label: "PostgreSQL", color: "#4169E1" },
  mysql: { label: "MySQL", color: "#4479A1" },
  mariadb: { label: "MariaDB", color: "#003545" },
  sqlite: { label: "SQLite", color: "#003B57" },
  redis: { label: "Redis", color: "#FF4438" },
};

export const ENGINE_ORDER = Object.keys(ENGINES);

export const engineInfo = (dbType: string): EngineInfo | undefined =>
  Object.hasOwn(ENGINES, dbType) ? ENGINES[dbType] : undefined;

export interface EnvironmentInfo {
  label: string;
  tone: "red" | "amber" | "green" | "neutral";
}

const ENVIRONMENTS: Readonly<Record<string, EnvironmentInfo>> = {
  production: { label: "Production", tone: "red" },
  staging: { label: "Staging", tone: "amber" },
  development: { label: "Development", tone: "green" },
};

/** The badge for an environment; none for an empty one. */
export function environmentInfo(environment: string | null): EnvironmentInfo | null {
  if (!environment) return null;
  return Object.hasOwn(ENVIRONMENTS, environment)
    ? ENVIRONMENTS[environment]!
    : { label: environment, tone: "neutral" };
}
