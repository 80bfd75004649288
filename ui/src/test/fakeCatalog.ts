import type { Connection, Folder, Tag } from "../api/types";
import { installFakeBridge, type FakeHandler } from "./fakeBridge";
import { connection as makeConnection, folder as makeFolder } from "./records";

export interface FakeCatalog {
  connections: Connection[];
  folders: Folder[];
  tags: Tag[];
  recent: string[];
  passwords: Map<string, string>;
  settings: Record<string, unknown>;
}

let nextId = 1;

/**
 * A small in-memory backend for the catalog commands, replying as the real
 * ones do; extra handlers replace or add commands (for failures).
 */
export function installFakeCatalog(
  initial: Partial<FakeCatalog> = {},
  overrides: Record<string, FakeHandler> = {},
) {
  const db: FakeCatalog = {
    connections: [],
    folders: [],
    tags: [],
    recent: [],
    passwords: new Map(),
    settings: { confirm_before_delete: true, theme: "dark", shortcuts: {}, tag_order: null },
    ...initial,
  };
  const byName = <T extends { name: string }>(list: T[]) =>
    [...list].sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  const handlers: Record<string, FakeHandler> = {
    get_connections: () => byName(db.connections),
    get_folders: () => byName(db.folders),
    get_tags: () => byName(db.tags),
    get_settings: () => db.settings,
    get_recent_connections: ({ limit }) => db.recent.slice(0, limit as number).map((id) => ({ connection_id: id, opened_at: "" })),
    record_recent_connection: ({ connectionId }) => {
      db.recent = [connectionId as string, ...db.recent.filter((id) => id !== connectionId)];
      return null;
    },
    create_connection: ({ input }) => {
      const record = makeConnection({ ...(input as Partial<Connection>), id: `new-${nextId++}` });
      db.connections.push(record);
      return record;
    },
    update_connection: ({ id, input }) => {
      db.connections = db.connections.map((c) => (c.id === id ? { ...c, ...(input as Partial<Connection>) } : c));
      return db.connections.find((c) => c.id === id) ?? null;
    },
    delete_connection: ({ id }) => {
      db.connections = db.connections.filter((c) => c.id !== id);
      return null;
    },
    set_connection_favorite: ({ connectionId, favorite }) => {
      db.connections = db.connections.map((c) => (c.id === connectionId ? { ...c, favorite: favorite as boolean } : c));
      return null;
    },
    create_folder: ({ input }) => {
      const { name, parent_id, tag_ids } = input as { name: string; parent_id: string | null; tag_ids: string[] };
      const record = makeFolder(`folder-${nextId++}`, parent_id ?? null, { name, tag_ids: tag_ids ?? [] });
      db.folders.push(record);
      return record;
    },
    update_folder: ({ id, input }) => {
      const { name, parent_id, tag_ids } = input as { name: string; parent_id: string | null; tag_ids: string[] };
      const record = makeFolder(id as string, parent_id ?? null, { name, tag_ids: tag_ids ?? [] });
      db.folders = db.folders.map((f) => (f.id === id ? record : f));
      return record;
    },
    delete_folder: ({ id }) => {
      const gone = db.folders.find((f) => f.id === id);
      if (!gone) throw "Query returned no rows";
      db.folders = db.folders
        .filter((f) => f.id !== id)
        .map((f) => (f.parent_id === id ? { ...f, parent_id: gone.parent_id } : f));
      db.connections = db.connections.map((c) => (c.folder_id === id ? { ...c, folder_id: gone.parent_id } : c));
      return null;
    },
    get_connection_password: ({ connectionId }) => db.passwords.get(connectionId as string) ?? null,
    save_connection_password: ({ connectionId, password }) => {
      db.passwords.set(connectionId as string, password as string);
      return null;
    },
    delete_connection_password: ({ connectionId }) => {
      db.passwords.delete(connectionId as string);
      return null;
    },
    ...overrides,
  };
  const sent = installFakeBridge(handlers);
  return { db, sent, names: () => sent.map((s) => s.cmd) };
}
