import type { Connection, Folder, Tag } from "../api/types";

const STAMP = "2026-01-01T00:00:00+00:00";

export function connection(fields: Partial<Connection> & { id: string }): Connection {
  return {
    name: fields.id,
    db_type: "postgresql",
    host: "localhost",
    port: 5432,
    username: null,
    database: null,
    folder_id: null,
    keychain_ref: null,
    environment: null,
    favorite: false,
    ssh_host: null,
    ssh_port: null,
    ssh_user: null,
    ssh_auth_method: null,
    ssh_private_key_path: null,
    ssl_mode: null,
    ssl_ca_path: null,
    ssl_cert_path: null,
    ssl_key_path: null,
    tag_ids: [],
    use_keychain: true,
    created_at: STAMP,
    updated_at: STAMP,
    ...fields,
  };
}

export function folder(id: string, parent_id: string | null = null, fields: Partial<Folder> = {}): Folder {
  return { id, name: id, parent_id, tag_ids: [], created_at: STAMP, updated_at: STAMP, ...fields };
}

export function tag(id: string, name = id, color = "#3b82f6"): Tag {
  return { id, name, color, created_at: STAMP };
}
