import { create } from "zustand";
import * as api from "../api";
import type { Connection, ConnectionInput, Folder, FolderInput, Tag, TagInput } from "../api/types";
import { errorText } from "../shell/errorText";
import { tabStore } from "./tabStore";
import { connectionConfig } from "./catalog/connectionConfig";
import { favouritesFirst, withoutSecrets, withoutTag } from "./catalog/records";
import {
  clearSessionPasswords,
  forgetSessionPassword,
  readPassword,
  setSessionPassword,
  storeConnectionSecrets,
} from "./catalog/secrets";

export const RECENT_LIMIT = 8;

export interface CatalogState {
  connections: Connection[];
  folders: Folder[];
  tags: Tag[];
  tagOrder: string[];
  recent: Connection[];
  loading: boolean;
  /** Whether a full load has answered once; before it the lists say nothing. */
  loaded: boolean;
  error: string | null;

  loadAll: () => Promise<void>;
  loadRecent: () => Promise<void>;
  recordRecent: (connectionId: string) => Promise<void>;
  toggleFavorite: (connectionId: string) => Promise<void>;
  loadTagOrder: () => Promise<void>;
  setTagOrder: (tagIds: string[]) => Promise<void>;
  createConnection: (input: ConnectionInput) => Promise<Connection>;
  duplicateConnection: (connectionId: string) => Promise<Connection>;
  deleteConnection: (connectionId: string) => Promise<void>;
  createFolder: (input: FolderInput) => Promise<Folder>;
  updateFolder: (folderId: string, input: FolderInput) => Promise<Folder>;
  deleteFolder: (folderId: string) => Promise<void>;
  createTag: (input: TagInput) => Promise<Tag>;
  updateTag: (tagId: string, input: TagInput) => Promise<Tag>;
  deleteTag: (tagId: string) => Promise<void>;
  getConnectionPassword: (connectionId: string) => Promise<string | null>;
  setSessionPassword: (connectionId: string, password: string) => void;
  moveConnection: (connectionId: string, folderId: string | null) => Promise<void>;
  moveSelectionToFolder: (ids: readonly string[], folderId: string | null) => Promise<void>;
  /** Shows a record the catalog has just created without a full reload. */
  addConnection: (connection: Connection) => void;
}

export { clearSessionPasswords };

const ignore = () => {};

export const catalogStore = create<CatalogState>()((set, get) => ({
  connections: [],
  folders: [],
  tags: [],
  tagOrder: [],
  recent: [],
  loading: false,
  loaded: false,
  error: null,

  loadAll: async () => {
    set({ loading: true, error: null });
    try {
      const [connections, folders, tags] = await Promise.all([
        api.getConnections(),
        api.getFolders(),
        api.getTags(),
      ]);
      set({ connections: favouritesFirst(connections), folders, tags, loading: false, loaded: true });
    } catch (reason) {
      set({ loading: false, loaded: true, error: errorText(reason) });
      return;
    }
    void get().loadTagOrder();
    void get().loadRecent();
  },

  loadRecent: async () => {
    let entries;
    try {
      entries = await api.getRecentConnections(RECENT_LIMIT);
    } catch {
      return;
    }
    const byId = new Map(get().connections.map((connection) => [connection.id, connection]));
    const recent = entries.flatMap((entry) => {
      const connection = byId.get(entry.connection_id);
      return connection ? [connection] : [];
    });
    const next = recent.slice(0, RECENT_LIMIT);
    // The start asks twice (the catalog's load and the home view's); an answer that changes
    // nothing redraws nothing, where the first frame is still being drawn.
    const kept = get().recent;
    if (next.length === kept.length && next.every((connection, index) => connection === kept[index])) return;
    set({ recent: next });
  },

  recordRecent: async (connectionId) => {
    await api.recordRecentConnection(connectionId).catch(ignore);
  },

  toggleFavorite: async (connectionId) => {
    const kept = get().connections;
    const favorite = !(kept.find((connection) => connection.id === connectionId)?.favorite ?? true);
    set({
      connections: kept.map((connection) =>
        connection.id === connectionId ? { ...connection, favorite } : connection,
      ),
    });
    try {
      await api.setConnectionFavorite(connectionId, favorite);
    } catch (reason) {
      set({ connections: kept });
      throw reason;
    }
  },

  loadTagOrder: async () => {
    try {
      const { tag_order: text } = await api.getSettings();
      if (typeof text !== "string") return;
      const order: unknown = JSON.parse(text);
      if (Array.isArray(order)) set({ tagOrder: order.filter((id) => typeof id === "string") });
    } catch {
      // An unreadable order keeps the one we have.
    }
  },

  setTagOrder: async (tagIds) => {
    await api.updateSetting("tag_order", JSON.stringify(tagIds));
    set({ tagOrder: [...tagIds] });
  },

  createConnection: async (input) => {
    // Secrets never travel with the record: the catalog would drop them anyway.
    const created = await api.createConnection(withoutSecrets(input));
    await storeConnectionSecrets(created.id, input);
    get().addConnection(created);
    return created;
  },

  duplicateConnection: async (connectionId) => {
    const source = get().connections.find((connection) => connection.id === connectionId);
    if (!source) throw "Connection not found";
    return get().createConnection({
      ...connectionConfig(source),
      name: `${source.name} (copy)`,
    });
  },

  deleteConnection: async (connectionId) => {
    await api.deleteConnection(connectionId);
    await api.deleteConnectionPassword(connectionId).catch(ignore);
    forgetSessionPassword(connectionId);
    tabStore.getState().forgetConnection(connectionId);
    set((state) => ({
      connections: state.connections.filter((connection) => connection.id !== connectionId),
    }));
  },

  createFolder: async (input) => {
    const folder = await api.createFolder(input);
    set((state) => ({ folders: [...state.folders, folder] }));
    return folder;
  },

  updateFolder: async (folderId, input) => {
    const folder = await api.updateFolder(folderId, input);
    set((state) => ({ folders: state.folders.map((f) => (f.id === folderId ? folder : f)) }));
    return folder;
  },

  deleteFolder: async (folderId) => {
    await api.deleteFolder(folderId);
    // The contents move up one level, as the catalog moves them.
    set((state) => {
      const parent = state.folders.find((folder) => folder.id === folderId)?.parent_id ?? null;
      return {
        folders: state.folders
          .filter((folder) => folder.id !== folderId)
          .map((folder) => (folder.parent_id === folderId ? { ...folder, parent_id: parent } : folder)),
        connections: state.connections.map((connection) =>
          connection.folder_id === folderId ? { ...connection, folder_id: parent } : connection,
        ),
      };
    });
  },

  createTag: async (input) => {
    const tag = await api.createTag(input);
    set((state) => ({ tags: [...state.tags, tag] }));
    return tag;
  },

  updateTag: async (tagId, input) => {
    const tag = await api.updateTag(tagId, input);
    set((state) => ({ tags: state.tags.map((t) => (t.id === tagId ? tag : t)) }));
    return tag;
  },

  deleteTag: async (tagId) => {
    await api.deleteTag(tagId);
    set((state) => ({
      tags: state.tags.filter((tag) => tag.id !== tagId),
      connections: state.connections.map((connection) => withoutTag(connection, tagId)),
      folders: state.folders.map((folder) => withoutTag(folder, tagId)),
    }));
  },

  getConnectionPassword: (connectionId) =>
    readPassword(
      connectionId,
      get().connections.find((c) => c.id === connectionId),
    ),

  setSessionPassword,

  addConnection: (connection) => set((state) => ({ connections: [...state.connections, connection] })),

  moveConnection: async (connectionId, folderId) => {
    const kept = get().connections;
    const connection = kept.find((c) => c.id === connectionId);
    if (!connection || connection.folder_id === folderId) return;
    set({ connections: kept.map((c) => (c.id === connectionId ? { ...c, folder_id: folderId } : c)) });
    try {
      await api.updateConnection(connectionId, {
        ...connectionConfig(connection),
        folder_id: folderId,
      });
    } catch (reason) {
      set({ connections: kept });
      throw reason;
    }
  },

  moveSelectionToFolder: async (ids, folderId) => {
    const { connections: keptConnections, folders: keptFolders } = get();
    const connectionIds = ids.filter((id) => keptConnections.some((c) => c.id === id));
    const folderIds = ids.filter((id) => keptFolders.some((f) => f.id === id));
    try {
      for (const id of connectionIds) await get().moveConnection(id, folderId);
      for (const id of folderIds) {
        const folder = keptFolders.find((f) => f.id === id)!;
        await api.updateFolder(id, { name: folder.name, parent_id: folderId, tag_ids: folder.tag_ids });
      }
    } catch (reason) {
      set({ connections: keptConnections, folders: keptFolders });
      throw reason;
    }
    const movedConnections = new Set(connectionIds);
    const movedFolders = new Set(folderIds);
    set((state) => ({
      connections: state.connections.map((c) =>
        movedConnections.has(c.id) ? { ...c, folder_id: folderId } : c,
      ),
      folders: state.folders.map((f) => (movedFolders.has(f.id) ? { ...f, parent_id: folderId } : f)),
    }));
  },
}));


/** The engine of a saved connection ("" when it is not in the catalog). */
export const dbTypeOf = (connectionId: string) =>
  catalogStore.getState().connections.find((c) => c.id === connectionId)?.db_type ?? "";
