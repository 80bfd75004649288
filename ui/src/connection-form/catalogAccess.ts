import { create } from "zustand";
import * as api from "../api";
import type { Connection, Folder, Tag } from "../api/types";
import { errorText } from "../shell/errorText";

// The one place the form and the viewer reach the catalog state. Until the
// shared catalog store is in the tree this keeps its own copy, with the same
// member names, so switching over touches only this file.

export interface CatalogAccess {
  connections: Connection[];
  folders: Folder[];
  tags: Tag[];
  error: string | null;
  loadAll: () => Promise<void>;
  /** Keychain off: the password typed this session; otherwise the password store's entry. */
  getConnectionPassword: (connectionId: string) => Promise<string | null>;
  setSessionPassword: (connectionId: string, password: string) => void;
  /** Shows a record the catalog has just created without a full reload. */
  addConnection: (connection: Connection) => void;
}

const sessionPasswords = new Map<string, string>();

/** Forgets every session password; for a fresh start in tests. */
export function clearSessionPasswords(): void {
  sessionPasswords.clear();
}

export const catalogAccess = create<CatalogAccess>()((set, get) => ({
  connections: [],
  folders: [],
  tags: [],
  error: null,
  loadAll: async () => {
    try {
      const [connections, folders, tags] = await Promise.all([
        api.getConnections(),
        api.getFolders(),
        api.getTags(),
      ]);
      set({ connections, folders, tags, error: null });
    } catch (reason) {
      set({ error: errorText(reason) });
    }
  },
  getConnectionPassword: async (connectionId) => {
    const connection = get().connections.find((c) => c.id === connectionId);
    if (connection && connection.use_keychain === false) {
      return sessionPasswords.get(connectionId) ?? null;
    }
    return api.getConnectionPassword(connectionId);
  },
  setSessionPassword: (connectionId, password) => {
    sessionPasswords.set(connectionId, password);
  },
  addConnection: (connection) =>
    set((state) => ({ connections: [...state.connections, connection] })),
}));

export const useCatalogAccess = catalogAccess;

/** "Root" for none, else the folder's path of names from the top, joined by arrows. */
export function folderPathLabel(
  folders: readonly { id: string; name: string; parent_id: string | null }[],
  folderId: string | null,
): string {
  const names: string[] = [];
  const seen = new Set<string>();
  let id = folderId;
  while (id !== null && !seen.has(id)) {
    seen.add(id);
    const folder = folders.find((f) => f.id === id);
    if (!folder) break;
    names.unshift(folder.name);
    id = folder.parent_id;
  }
  return names.length === 0 ? "Root" : names.join(" → ");
}

/** The user's default ports per engine; none until the settings state is in the tree. */
export function useDefaultPorts(): Readonly<Record<string, number | null>> | null {
  return null;
}
