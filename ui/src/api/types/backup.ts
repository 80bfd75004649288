// Job options and tool probes; their fields are defined with the tools view.
export type BackupOptions = Record<string, unknown>;
export type RestoreOptions = Record<string, unknown>;
export type MySqlBackupOptions = Record<string, unknown>;
export type MySqlRestoreOptions = Record<string, unknown>;
export type SqliteBackupOptions = Record<string, unknown>;
export type SqliteRestoreOptions = Record<string, unknown>;
/** Carries the source and target connection ids among its keys. */
export type SyncOptions = Record<string, unknown>;
export type PgToolStatus = Record<string, unknown>;
export type MySqlToolStatus = Record<string, unknown>;

/** Payload of "backup-progress", sent once when a job ends. */
export interface BackupProgressEvent {
  job_id: string;
  status: string;
  error?: string | null;
  [field: string]: unknown;
}
