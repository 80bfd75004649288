import type { Connection, ConnectionInput } from "../../api/types";

/**
 * The input that stores the connection again as it is, without any secret:
 * an update sent with it changes only what the caller overrides.
 */
export function inputFromConnection(connection: Connection): ConnectionInput {
  return {
    name: connection.name,
    db_type: connection.db_type,
    host: connection.host,
    port: connection.port,
    username: connection.username,
    database: connection.database,
    folder_id: connection.folder_id,
    environment: connection.environment,
    ssh_host: connection.ssh_host,
    ssh_port: connection.ssh_port,
    ssh_user: connection.ssh_user,
    ssh_auth_method: connection.ssh_auth_method,
    ssh_private_key_path: connection.ssh_private_key_path,
    ssl_mode: connection.ssl_mode,
    ssl_ca_path: connection.ssl_ca_path,
    ssl_cert_path: connection.ssl_cert_path,
    ssl_key_path: connection.ssl_key_path,
    use_keychain: connection.use_keychain ?? true,
    tag_ids: connection.tag_ids ?? [],
  };
}
