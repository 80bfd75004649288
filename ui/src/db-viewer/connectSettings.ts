import type { Connection, DbConfig } from "../api/types";

/** The connect settings: the saved record's fields in their order, with the secrets read for it. */
export interface ConnectSettings extends DbConfig {
  name: string;
  folder_id: string | null;
}

export interface ConnectionSecrets {
  password: string | null;
  sshPassword: string | null;
  sshPassphrase: string | null;
}

export function connectSettingsOf(connection: Connection, secrets: ConnectionSecrets): ConnectSettings {
  return {
    name: connection.name,
    db_type: connection.db_type,
    host: connection.host,
    port: connection.port,
    username: connection.username,
    password: secrets.password,
    database: connection.database,
    folder_id: connection.folder_id,
    ssh_host: connection.ssh_host,
    ssh_port: connection.ssh_port,
    ssh_user: connection.ssh_user,
    ssh_auth_method: connection.ssh_auth_method,
    ssh_private_key_path: connection.ssh_private_key_path,
    ssh_password: secrets.sshPassword,
    ssh_passphrase: secrets.sshPassphrase,
    ssl_mode: connection.ssl_mode,
    ssl_ca_path: connection.ssl_ca_path,
    ssl_cert_path: connection.ssl_cert_path,
    ssl_key_path: connection.ssl_key_path,
  };
}

/** The database the server opens for these settings when none is switched to. */
export function connectedDatabaseOf(settings: DbConfig): string {
  if (settings.db_type === "sqlite") return "main";
  return settings.database || "postgres";
}

/** "public", else "main", else the first schema; null for none. */
export function pickDefaultSchema(schemas: readonly string[]): string | null {
  if (schemas.includes("public")) return "public";
  if (schemas.includes("main")) return "main";
  return schemas[0] ?? null;
}
