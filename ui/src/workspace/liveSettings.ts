import type { Connection } from "../api/types";
import { connectionConfig } from "../stores/catalog";
import { readSshSecrets } from "../stores/catalog/secrets";
import { catalogStore } from "../stores/catalogStore";

export type ConnectSettings = ReturnType<typeof connectionConfig>;

/**
 * The settings `db_connect` opens a saved connection with: its stored fields, the database
 * password (this session's for a connection outside the keychain) and its SSH secrets. Null
 * when the connection is kept out of the keychain and no password was given this session:
 * the caller asks for one.
 */
export async function readConnectSettings(connection: Connection): Promise<ConnectSettings | null> {
  const password = await catalogStore
    .getState()
    .getConnectionPassword(connection.id)
    .catch(() => null);
  if (connection.use_keychain === false && !password) return null;
  const ssh = await readSshSecrets(connection.id, connection.ssh_host);
  return connectionConfig(connection, { password, ...ssh });
}
