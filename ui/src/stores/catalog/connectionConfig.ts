import type { Connection, ConnectionInput, DbConfig } from "../../api/types";

export interface ConnectionSecrets {
  password?: string | null;
  sshPassword?: string | null;
  sshPassphrase?: string | null;
}

/**
 * A saved connection as a request record: every stored setting and, when
 * secrets are given, the three secret keys (null where one is not known).
 * Without secrets it stores the connection again as it is; with them it tests
 * and connects it. Commands ignore the keys they do not read.
 */
export function connectionConfig(
  connection: Connection,
  secrets?: ConnectionSecrets,
): ConnectionInput & DbConfig {
  const record = {
    name: connection.name,
    db_type: connection.db_type,
    host: connection.host,
    port: connection.port ?? null,
    username: connection.username ?? null,
    database: connection.database ?? null,
    folder_id: connection.folder_id ?? null,
    environment: connection.environment ?? null,
    tag_ids: connection.tag_ids ?? [],
    use_keychain: connection.use_keychain ?? true,
    ssh_host: connection.ssh_host ?? null,
    ssh_port: connection.ssh_port ?? null,
    ssh_user: connection.ssh_user ?? null,
    ssh_auth_method: connection.ssh_auth_method ?? null,
    ssh_private_key_path: connection.ssh_private_key_path ?? null,
    ssl_mode: connection.ssl_mode ?? null,
    ssl_ca_path: connection.ssl_ca_path ?? null,
    ssl_cert_path: connection.ssl_cert_path ?? null,
    ssl_key_path: connection.ssl_key_path ?? null,
  };
  if (!secrets) return record;
  return {
    ...record,
    password: secrets.password ?? null,
    ssh_password: secrets.sshPassword ?? null,
    ssh_passphrase: secrets.sshPassphrase ?? null,
  };
}
