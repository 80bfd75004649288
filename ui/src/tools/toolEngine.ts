import type { MySqlToolStatus, PgToolStatus } from "../api/types";

/** The three families of job commands. */
export type ToolEngine = "postgresql" | "mysql" | "sqlite";
export type JobForm = "backup" | "restore" | "sync";

/**
 * The job family of an engine type: MySQL and MariaDB share theirs; every other type takes
 * SQLite's. `missing` is the family of a connection not in the saved list.
 */
export function toolEngineOf(dbType: string | null | undefined, missing: ToolEngine = "postgresql"): ToolEngine {
  if (dbType === undefined) return missing;
  if (dbType === "postgresql") return "postgresql";
  if (dbType === "mysql" || dbType === "mariadb") return "mysql";
  return "sqlite";
}

/** What the probes report of one tool. */
export interface ToolState {
  name: string;
  found: boolean;
  bundled: boolean;
}

export type ToolStatus = PgToolStatus | MySqlToolStatus;

/** The status a failed probe stands for: nothing found. */
export function missingTools(engine: ToolEngine): ToolStatus | null {
  if (engine === "postgresql") {
    return {
      pg_dump_found: false,
      pg_restore_found: false,
      pg_dump_version: null,
      pg_restore_version: null,
      pg_dump_source: null,
      pg_restore_source: null,
    };
  }
  if (engine === "mysql") {
    return {
      mysqldumpFound: false,
      mysqlFound: false,
      mysqldumpVersion: null,
      mysqlVersion: null,
      mysqldumpSource: null,
      mysqlSource: null,
    };
  }
  return null;
}

/** The dump tool, then the restore tool, as the probe of the engine reports them. */
function toolsIn(engine: ToolEngine, status: ToolStatus): [ToolState, ToolState] {
  if (engine === "postgresql") {
    const pg = status as PgToolStatus;
    return [
      { name: "pg_dump", found: pg.pg_dump_found, bundled: pg.pg_dump_source === "bundled" },
      { name: "pg_restore", found: pg.pg_restore_found, bundled: pg.pg_restore_source === "bundled" },
    ];
  }
  const my = status as MySqlToolStatus;
  return [
    { name: "mysqldump", found: my.mysqldumpFound, bundled: my.mysqldumpSource === "bundled" },
    { name: "mysql", found: my.mysqlFound, bundled: my.mysqlSource === "bundled" },
  ];
}

/** The tools a form runs: the dump tool, the restore tool, or both for a sync. */
export function toolsNeeded(form: JobForm, engine: ToolEngine, status: ToolStatus): ToolState[] {
  const [dump, restore] = toolsIn(engine, status);
  if (form === "backup") return [dump];
  if (form === "restore") return [restore];
  return [dump, restore];
}

/** A tool counts as present when it was found or when the program ships it. */
export const toolPresent = (tool: ToolState) => tool.found || tool.bundled;

const CHECKING: Record<Exclude<ToolEngine, "sqlite">, Record<JobForm, string>> = {
  postgresql: {
    backup: "Checking for pg_dump...",
    restore: "Checking for pg_restore...",
    sync: "Checking for pg_dump / pg_restore...",
  },
  mysql: {
    backup: "Checking for mysqldump...",
    restore: "Checking for mysql...",
    sync: "Checking for mysqldump / mysql...",
  },
};

/** The line shown while the probe runs; null for SQLite, which needs no tool. */
export function checkingText(form: JobForm, engine: ToolEngine): string | null {
  return engine === "sqlite" ? null : CHECKING[engine][form];
}

/** The notice's title when the form's tools are missing. */
export function missingTitle(form: JobForm, engine: Exclude<ToolEngine, "sqlite">): string {
  if (form === "sync") return engine === "postgresql" ? "PostgreSQL tools not found" : "MySQL tools not found";
  if (engine === "postgresql") return form === "backup" ? "pg_dump not found" : "pg_restore not found";
  return form === "backup" ? "mysqldump not found" : "mysql client not found";
}

/** The notice's sentence under its title. */
export function missingSentence(form: JobForm, engine: Exclude<ToolEngine, "sqlite">): string {
  if (form === "sync") {
    return `Both ${engine === "postgresql" ? "pg_dump and pg_restore" : "mysqldump and mysql"} are required for database sync.`;
  }
  return `The ${engine === "postgresql" ? "PostgreSQL" : "MySQL"} client tools are required for backup/restore operations. Install them using:`;
}
