import { invoke } from "../shell/invoke";
import type {
  BackupOptions,
  MySqlBackupOptions,
  MySqlRestoreOptions,
  MySqlToolStatus,
  PgToolStatus,
  RestoreOptions,
  SqliteBackupOptions,
  SqliteRestoreOptions,
  SyncOptions,
} from "./types";

// Each job command resolves at once with the job id; the job's end arrives
// later as one "backup-progress" event carrying that id.

export const pgDump = (connectionId: string, options: BackupOptions) =>
  invoke<string>("pg_dump", { connectionId, options });

export const pgRestore = (connectionId: string, options: RestoreOptions) =>
  invoke<string>("pg_restore", { connectionId, options });

export const dbSync = (options: SyncOptions) => invoke<string>("db_sync", { options });

export const mysqlDump = (connectionId: string, options: MySqlBackupOptions) =>
  invoke<string>("mysql_dump", { connectionId, options });

export const mysqlRestore = (connectionId: string, options: MySqlRestoreOptions) =>
  invoke<string>("mysql_restore", { connectionId, options });

export const mysqlSync = (options: SyncOptions) => invoke<string>("mysql_sync", { options });

export const sqliteDump = (connectionId: string, options: SqliteBackupOptions) =>
  invoke<string>("sqlite_dump", { connectionId, options });

export const sqliteRestore = (connectionId: string, options: SqliteRestoreOptions) =>
  invoke<string>("sqlite_restore", { connectionId, options });

export const sqliteSync = (options: SyncOptions) => invoke<string>("sqlite_sync", { options });

export const detectPgTools = () => invoke<PgToolStatus>("detect_pg_tools");

export const detectMysqlTools = () => invoke<MySqlToolStatus>("detect_mysql_tools");
