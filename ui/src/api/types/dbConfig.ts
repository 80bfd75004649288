import type { DbType } from "./connection";

/** What opening or testing one live connection needs, passwords included. */
export interface DbConfig {
  db_type: DbType | string;
  /** For SQLite, the path of the database file. */
  host: string;
  port?: number | null;
  username?: string | null;
  password?: string | null;
  database?: string | null;
  ssl_mode?: string | null;
  ssl_ca_path?: string | null;
  ssl_cert_path?: string | null;
  ssl_key_path?: string | null;
  /** A non-empty host turns the SSH tunnel on. */
  ssh_host?: string | null;
  ssh_port?: number | null;
  ssh_user?: string | null;
  ssh_auth_method?: "password" | "key" | string | null;
  ssh_password?: string | null;
  ssh_private_key_path?: string | null;
  ssh_passphrase?: string | null;
}

/** Absent fields are left out of the reply, not sent as null. */
export interface TestConnectionResult {
  ok: boolean;
  error?: string;
  server_version?: string;
  latency_ms?: number;
}
