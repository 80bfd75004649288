import type { Connection, ConnectionInput } from "../api/types";
import { defaultPortFor } from "../engines";
import { parseConnectionUrl } from "../engines";
import { detectManagedProvider, type ManagedProviderId, type ProviderTile } from "./providers";

/** What one open form holds; keys match the wire names where they exist. */
export interface FormState {
  name: string;
  environment: string | null;
  folder_id: string | null;
  tag_ids: string[];
  connection_string: string;
  db_type: string;
  host: string;
  port: number | null;
  username: string | null;
  password: string | null;
  database: string | null;
  use_keychain: boolean;
  ssh_host?: string | null;
  ssh_port?: number | null;
  ssh_user?: string | null;
  ssh_auth_method?: string | null;
  ssh_private_key?: string | null;
  ssh_password?: string | null;
  ssh_passphrase?: string | null;
  ssl_mode?: string | null;
  ssl_ca_cert?: string | null;
  ssl_client_cert?: string | null;
  ssl_client_key?: string | null;
}

export type Ports = Readonly<Record<string, number | null>> | null | undefined;

export function newFormState(defaultFolderId: string | null, ports: Ports): FormState {
  return {
    name: "",
    environment: null,
    folder_id: defaultFolderId,
    tag_ids: [],
    connection_string: "",
    db_type: "postgresql",
    host: "",
    port: defaultPortFor("postgresql", ports),
    username: null,
    password: null,
    database: null,
    use_keychain: true,
  };
}

/** The record's settings; secrets are never read into the form. */
export function editFormState(connection: Connection): FormState {
  return {
    name: connection.name,
    environment: connection.environment,
    folder_id: connection.folder_id,
    tag_ids: [...connection.tag_ids],
    connection_string: "",
    db_type: connection.db_type,
    host: connection.host,
    port: connection.port,
    username: connection.username,
    password: null,
    database: connection.database,
    use_keychain: connection.use_keychain ?? true,
    ssh_host: connection.ssh_host,
    ssh_port: connection.ssh_port,
    ssh_user: connection.ssh_user,
    ssh_auth_method: connection.ssh_auth_method,
    ssh_private_key: connection.ssh_private_key_path,
    ssh_password: null,
    ssh_passphrase: null,
    ssl_mode: connection.ssl_mode,
    ssl_ca_cert: connection.ssl_ca_path,
    ssl_client_cert: connection.ssl_cert_path,
    ssl_client_key: connection.ssl_key_path,
  };
}

export interface UrlOutcome {
  state: FormState;
  /** Whether the text read as a URL. */
  recognised: boolean;
  provider: ManagedProviderId | null;
}

/** Stores the typed text and, when it reads as a URL, fills the address fields from it. */
export function withConnectionString(state: FormState, text: string): UrlOutcome {
  const parsed = parseConnectionUrl(text);
  const typed = { ...state, connection_string: text };
  if (!parsed) return { state: typed, recognised: false, provider: null };
  const looksManaged = parsed.db_type === "postgresql" || parsed.db_type === "mysql";
  return {
    state: { ...typed, ...parsed },
    recognised: true,
    provider: looksManaged ? detectManagedProvider(parsed.host) : null,
  };
}

export function withTile(state: FormState, tile: ProviderTile, ports: Ports): FormState {
  const sqlite = tile.engine === "sqlite";
  return {
    ...state,
    db_type: tile.engine,
    port: sqlite ? null : defaultPortFor(tile.engine, ports),
    ...(sqlite ? { host: "" } : {}),
    ...(tile.id === "planetscale" ? { ssl_mode: "verify-full" } : {}),
  };
}

const given = <T>(value: T | null | undefined): T | null => value ?? null;

/** The record to save; the new form also sends the URL text, which the catalog ignores. */
export function connectionInputOf(state: FormState, withUrl: boolean): ConnectionInput {
  return {
    name: state.name,
    db_type: state.db_type,
    host: state.host,
    port: state.port,
    username: state.username,
    folder_id: state.folder_id,
    tag_ids: state.tag_ids,
    password: state.password,
    database: state.database,
    environment: state.environment,
    ssh_host: given(state.ssh_host),
    ssh_port: given(state.ssh_port),
    ssh_user: given(state.ssh_user),
    ssh_auth_method: given(state.ssh_auth_method),
    ssh_private_key_path: given(state.ssh_private_key),
    ssh_password: given(state.ssh_password),
    ssh_passphrase: given(state.ssh_passphrase),
    ssl_mode: given(state.ssl_mode),
    ssl_ca_path: given(state.ssl_ca_cert),
    ssl_cert_path: given(state.ssl_client_cert),
    ssl_key_path: given(state.ssl_client_key),
    use_keychain: state.use_keychain,
    ...(withUrl ? { connection_string: state.connection_string } : {}),
  };
}
