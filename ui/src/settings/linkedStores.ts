// The screen's one door to the shared settings and catalog state. Until the
// interface's own stores arrive, a stand-in of the same shape lives here, so
// switching is a matter of replacing this file with re-exports.
import { create } from "zustand";
import * as api from "../api";
import type { Folder, Settings, Tag, TagInput } from "../api/types";
import { errorText } from "../shell/errorText";

export interface SettingsState {
  settings: Settings | null;
  loading: boolean;
  error: string | null;
  load: () => Promise<void>;
  updateSetting: (key: string, value: string) => Promise<void>;
}

export const settingsStore = create<SettingsState>()((set, get) => ({
  settings: null,
  loading: false,
  error: null,
  load: async () => {
    set({ loading: true, error: null });
    try {
      set({ settings: await api.getSettings(), loading: false });
    } catch (reason) {
      set({ loading: false, error: errorText(reason) });
    }
  },
  updateSetting: async (key, value) => {
    await api.updateSetting(key, value);
    await get().load();
  },
}));
export const useSettingsStore = settingsStore;

export interface CatalogSlice {
  folders: Folder[];
  tags: Tag[];
  tagOrder: string[];
  loadAll: () => Promise<void>;
  setTagOrder: (tagIds: string[]) => Promise<void>;
  createTag: (input: TagInput) => Promise<Tag>;
  updateTag: (tagId: string, input: TagInput) => Promise<Tag>;
  deleteTag: (tagId: string) => Promise<void>;
}

function parseTagOrder(text: string | null): string[] | null {
  if (typeof text !== "string") return null;
  try {
    const order: unknown = JSON.parse(text);
    return Array.isArray(order) ? order.filter((id) => typeof id === "string") : null;
  } catch {
    return null;
  }
}

export const catalogStore = create<CatalogSlice>()((set) => ({
  folders: [],
  tags: [],
  tagOrder: [],
  loadAll: async () => {
    try {
      const [folders, tags] = await Promise.all([api.getFolders(), api.getTags()]);
      set({ folders, tags });
      const order = parseTagOrder((await api.getSettings()).tag_order);
      if (order) set({ tagOrder: order });
    } catch {
      // The frame's banner reports catalog failures.
    }
  },
  setTagOrder: async (tagIds) => {
    await api.updateSetting("tag_order", JSON.stringify(tagIds));
    set({ tagOrder: [...tagIds] });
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
    set((state) => ({ tags: state.tags.filter((tag) => tag.id !== tagId) }));
  },
}));
export const useCatalogStore = catalogStore;

/** Tags in the user's order: listed ones by position, then the others by name. */
export function orderedTags(tags: readonly Tag[], tagOrder: readonly string[]): Tag[] {
  if (tagOrder.length === 0) return [...tags];
  const position = new Map<string, number>();
  tagOrder.forEach((id, index) => {
    if (!position.has(id)) position.set(id, index);
  });
  return [...tags].sort((a, b) => {
    const pa = position.get(a.id);
    const pb = position.get(b.id);
    if (pa !== undefined && pb !== undefined) return pa - pb;
    if (pa !== undefined) return -1;
    if (pb !== undefined) return 1;
    return a.name.localeCompare(b.name);
  });
}
