import type { Connection, DbConfig } from "../api/types";

/** What the status check sends: the stored settings and the password, no SSH secrets. */
export function testConfigFor(connection: Connection, password: string | null) {
  return {
    name: connection.name,
    db_type: connection.db_type,
    host: connection.host,
    port: connection.port ?? null,
    username: connection.username ?? null,
    folder_id: connection.folder_id ?? null,
    tag_ids: connection.tag_ids ?? [],
    password,
    database: connection.database ?? null,
    environment: connection.environment ?? null,
    ssh_host: connection.ssh_host ?? null,
    ssh_port: connection.ssh_port ?? null,
    ssh_user: connection.ssh_user ?? null,
    ssh_auth_method: connection.ssh_auth_method ?? null,
    ssh_password: null,
    ssh_private_key_path: connection.ssh_private_key_path ?? null,
    ssh_passphrase: null,
    ssl_mode: connection.ssl_mode ?? null,
    ssl_ca_path: connection.ssl_ca_path ?? null,
    ssl_cert_path: connection.ssl_cert_path ?? null,
    ssl_key_path: connection.ssl_key_path ?? null,
  } satisfies DbConfig & Record<string, unknown>;
}
