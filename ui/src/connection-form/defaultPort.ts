const BUILT_IN_PORTS: Readonly<Record<string, number>> = {
  postgresql: 5432,
  mysql: 3306,
  mariadb: 3306,
  redis: 6379,
};

const FALLBACK_PORT = 5432;

/** The port a new connection of the engine starts with: the user's setting, else the engine's own. */
export function defaultPortFor(
  engine: string,
  defaultPorts?: Readonly<Record<string, number | null>> | null,
): number {
  const chosen = defaultPorts?.[engine];
  if (typeof chosen === "number") return chosen;
  return BUILT_IN_PORTS[engine] ?? FALLBACK_PORT;
}
