import type { DbConfig } from "../api/types";

/** The database the server opens for these settings when none is switched to. */
export function connectedDatabaseOf(settings: DbConfig): string {
  if (settings.db_type === "sqlite") return "main";
  return settings.database || "postgres";
}

/**
 * "public", else "main", else the connected database when it is listed (a MySQL/MariaDB
 * connection's schemas are its server's databases), else the first schema; null for none.
 */
export function pickDefaultSchema(schemas: readonly string[], database?: string | null): string | null {
  if (schemas.includes("public")) return "public";
  if (schemas.includes("main")) return "main";
  if (database && schemas.includes(database)) return database;
  return schemas[0] ?? null;
}
