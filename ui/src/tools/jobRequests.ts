import * as api from "../api";
import type {
  BackupOptions,
  MySqlBackupOptions,
  MySqlRestoreOptions,
  RestoreOptions,
  SqliteBackupOptions,
  SqliteRestoreOptions,
  SyncOptions,
} from "../api/types";
import type { PgFormat } from "./fileDialogs";
import { toolEngineOf, type ToolEngine } from "./toolEngine";

/** One job command with its arguments. */
export type JobRequest =
  | { command: "pg_dump"; connectionId: string; options: BackupOptions }
  | { command: "mysql_dump"; connectionId: string; options: MySqlBackupOptions }
  | { command: "sqlite_dump"; connectionId: string; options: SqliteBackupOptions }
  | { command: "pg_restore"; connectionId: string; options: RestoreOptions }
  | { command: "mysql_restore"; connectionId: string; options: MySqlRestoreOptions }
  | { command: "sqlite_restore"; connectionId: string; options: SqliteRestoreOptions }
  | { command: "db_sync" | "mysql_sync" | "sqlite_sync"; options: SyncOptions };

/** A request, or the toast that refuses it. */
export type Checked = { request: JobRequest } | { refusal: string };

/** Sends the request; resolves with the job's id. */
export function sendJob(request: JobRequest): Promise<string> {
  switch (request.command) {
    case "pg_dump":
      return api.pgDump(request.connectionId, request.options);
    case "mysql_dump":
      return api.mysqlDump(request.connectionId, request.options);
    case "sqlite_dump":
      return api.sqliteDump(request.connectionId, request.options);
    case "pg_restore":
      return api.pgRestore(request.connectionId, request.options);
    case "mysql_restore":
      return api.mysqlRestore(request.connectionId, request.options);
    case "sqlite_restore":
      return api.sqliteRestore(request.connectionId, request.options);
    case "db_sync":
      return api.dbSync(request.options);
    case "mysql_sync":
      return api.mysqlSync(request.options);
    case "sqlite_sync":
      return api.sqliteSync(request.options);
  }
}

/** The connection a Backup or Restore form works on. */
export interface FormConnection {
  id: string;
  engine: ToolEngine;
  /** The saved database; the MySQL/MariaDB tools need one. */
  database: string | null | undefined;
}

export interface MySqlDumpFlags {
  singleTransaction: boolean;
  noData: boolean;
  routines: boolean;
  triggers: boolean;
  events: boolean;
}

export const DEFAULT_MYSQL_FLAGS: MySqlDumpFlags = {
  singleTransaction: true,
  noData: false,
  routines: true,
  triggers: true,
  events: false,
};

export interface BackupFields {
  filePath: string;
  format: PgFormat;
  /** Empty for every schema. */
  schema: string;
  noOwner: boolean;
  mysql: MySqlDumpFlags;
}

export interface RestoreFields {
  filePath: string;
  format: PgFormat;
  schema: string;
  clean: boolean;
}

export const NO_FILE = "Please select a file path";
export const NO_MYSQL_DATABASE = "MySQL connection has no database selected";

const withSchema = (schema: string) => (schema ? { schema } : {});

export const PLAIN_SCHEMA_NOTE = "a plain script restores whole; a schema can be chosen for custom, tar and directory archives";

/** Whether a restore can take one schema: psql runs a plain script whole. */
export const restoreTakesSchema = (engine: string, format: PgFormat) => engine === "postgresql" && format !== "plain";

// The checks both file forms make before they start, in order.
function fileRefusal(connection: FormConnection, filePath: string): string | null {
  if (!filePath) return NO_FILE;
  if (connection.engine === "mysql" && !connection.database) return NO_MYSQL_DATABASE;
  return null;
}

export function backupRequest(connection: FormConnection, fields: BackupFields): Checked {
  const refusal = fileRefusal(connection, fields.filePath);
  if (refusal) return { refusal };
  const { id: connectionId, engine } = connection;
  const { filePath } = fields;
  if (engine === "postgresql") {
    const options = { format: fields.format, filePath, ...withSchema(fields.schema), noOwner: fields.noOwner };
    return { request: { command: "pg_dump", connectionId, options } };
  }
  if (engine === "mysql") {
    const options = { database: connection.database!, filePath, ...fields.mysql };
    return { request: { command: "mysql_dump", connectionId, options } };
  }
  return { request: { command: "sqlite_dump", connectionId, options: { filePath } } };
}

export function restoreRequest(connection: FormConnection, fields: RestoreFields): Checked {
  const refusal = fileRefusal(connection, fields.filePath);
  if (refusal) return { refusal };
  const { id: connectionId, engine } = connection;
  const { filePath, clean } = fields;
  if (engine === "postgresql") {
    const schema = restoreTakesSchema(engine, fields.format) ? fields.schema : "";
    const options = { format: fields.format, filePath, clean, ...withSchema(schema) };
    return { request: { command: "pg_restore", connectionId, options } };
  }
  // The MySQL/MariaDB dump files carry their own DROP TABLE: there is nothing to clean.
  if (engine === "mysql") {
    const options = { database: connection.database!, filePath, clean: false };
    return { request: { command: "mysql_restore", connectionId, options } };
  }
  return { request: { command: "sqlite_restore", connectionId, options: { filePath, clean } } };
}

/** The saved connections of a sync, as the catalog has them. */
export interface SyncSide {
  id: string;
  db_type?: string | null;
}

const SYNC_COMMANDS = { postgresql: "db_sync", mysql: "mysql_sync", sqlite: "sqlite_sync" } as const;

export function syncRequest(source: SyncSide | undefined, targetId: string, schema: string): Checked {
  if (!source || !targetId) return { refusal: "Please select both source and target connections" };
  if (source.id === targetId) return { refusal: "Source and target must be different" };
  if (!source.db_type) return { refusal: "Unable to determine database type for sync" };
  const engine = toolEngineOf(source.db_type);
  const options: SyncOptions = {
    sourceConnectionId: source.id,
    targetConnectionId: targetId,
    // Only the PostgreSQL sync copies one schema; the others copy the whole database.
    ...(engine === "postgresql" ? withSchema(schema) : {}),
    dbType: source.db_type,
  };
  return { request: { command: SYNC_COMMANDS[engine], options } };
}
