/** Engine names the interface offers. */
export type DbType = "postgresql" | "mysql" | "mariadb" | "sqlite" | "redis";

/** A saved connection as the catalog returns it. Secrets are never part of it. */
export interface Connection {
  id: string;
  name: string;
  /** One of DbType for connections made in the form; imports may carry others. */
  db_type: string;
  /** For SQLite, the path of the database file. */
  host: string;
  port: number | null;
  username: string | null;
  database: string | null;
  folder_id: string | null;
  keychain_ref: string | null;
  environment: string | null;
  favorite: boolean;
  ssh_host: string | null;
  ssh_port: number | null;
  ssh_user: string | null;
  ssh_auth_method: string | null;
  ssh_private_key_path: string | null;
  ssl_mode: string | null;
  ssl_ca_path: string | null;
  ssl_cert_path: string | null;
  ssl_key_path: string | null;
  tag_ids: string[];
  use_keychain: boolean;
  created_at: string;
  updated_at: string;
}

/**
 * A connection as entered in the form. The three secrets are accepted but
 * dropped by the catalog; they go to the password store separately.
 */
export interface ConnectionInput {
  name: string;
  db_type: DbType | string;
  host: string;
  port?: number | null;
  username?: string | null;
  folder_id?: string | null;
  tag_ids: string[];
  password?: string | null;
  database?: string | null;
  environment?: string | null;
  ssh_host?: string | null;
  ssh_port?: number | null;
  ssh_user?: string | null;
  ssh_auth_method?: string | null;
  ssh_private_key_path?: string | null;
  ssh_password?: string | null;
  ssh_passphrase?: string | null;
  ssl_mode?: string | null;
  ssl_ca_path?: string | null;
  ssl_cert_path?: string | null;
  ssl_key_path?: string | null;
  /** Absent means true. */
  use_keychain?: boolean;
}

export interface RecentConnection {
  connection_id: string;
  opened_at: string;
}
