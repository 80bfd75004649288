// Options of the nine job commands, the two tool probes and the job's end event. Optional
// fields are left out of the request when absent.

/** Options of `pg_dump`: "custom", "tar" and "directory" are archives; anything else is plain SQL. */
export interface BackupOptions {
  format: string;
  filePath: string;
  schema?: string;
  tables?: string[];
  noOwner: boolean;
}

/** Options of `pg_restore`: "plain" runs the file through psql, where clean and schema do nothing. */
export interface RestoreOptions {
  format: string;
  filePath: string;
  clean: boolean;
  schema?: string;
}

/** Options of the three sync commands; `schema` and `tables` are read by `db_sync` alone. */
export interface SyncOptions {
  sourceConnectionId: string;
  targetConnectionId: string;
  schema?: string;
  tables?: string[];
  /** The source's engine; "postgresql" when left out. */
  dbType?: string;
}

export interface MySqlBackupOptions {
  database: string;
  filePath: string;
  singleTransaction: boolean;
  noData: boolean;
  routines: boolean;
  triggers: boolean;
  events: boolean;
}

export interface MySqlRestoreOptions {
  database: string;
  filePath: string;
  clean: boolean;
}

export interface SqliteBackupOptions {
  filePath: string;
}

/** `clean` drops every user table, view, index and trigger before the script runs. */
export interface SqliteRestoreOptions {
  filePath: string;
  clean: boolean;
}

/** Where a tool was found: on the search path, or shipped with the program. */
export type ToolSource = "system" | "bundled";

/** Reply of `detect_pg_tools`. */
export interface PgToolStatus {
  pg_dump_found: boolean;
  pg_restore_found: boolean;
  pg_dump_version: string | null;
  pg_restore_version: string | null;
  pg_dump_source: ToolSource | null;
  pg_restore_source: ToolSource | null;
}

/** Reply of `detect_mysql_tools` (its keys are camelCase). */
export interface MySqlToolStatus {
  mysqldumpFound: boolean;
  mysqlFound: boolean;
  mysqldumpVersion: string | null;
  mysqlVersion: string | null;
  mysqldumpSource: ToolSource | null;
  mysqlSource: ToolSource | null;
}

/** Payload of "backup-progress", sent once when a job ends; every key is always there. */
export interface BackupProgressEvent {
  job_id: string;
  status: "completed" | "failed";
  /** 1 for a completed job, null for a failed one. */
  progress: number | null;
  /** Never filled. */
  output_line: string | null;
  error: string | null;
}
