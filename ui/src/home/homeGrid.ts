import type { Connection, Folder, Tag } from "../api/types";
import {
  childFolders,
  folderSubtreeIds,
  isAttributeFilterActive,
  isFilterActive,
  visibleConnections,
  type ConnectionFilter,
} from "../stores/catalog";

export interface HomeGridInput extends ConnectionFilter {
  connections: readonly Connection[];
  folders: readonly Folder[];
  tags: readonly Tag[];
  activeFolderId: string | null;
}

export interface HomeGrid {
  searchMode: boolean;
  /** The folder shown; null at the top level and while searching. */
  current: Folder | null;
  folderCards: Folder[];
  connectionCards: Connection[];
  /** The text for an empty grid, or null. */
  emptyText: string | null;
}

export const EMPTY_SEARCH = "No connections match your search.";
export const EMPTY_FOLDER = "This folder is empty. Add a connection or subfolder.";
export const EMPTY_CATALOG = "No connections yet. Create one to get started.";
export const EMPTY_FILTERED = "No connections match your filters.";

/** The folder whose items are shown, by the folder chosen; null for the top level. */
export function currentFolder(folders: readonly Folder[], activeFolderId: string | null): Folder | null {
  return activeFolderId === null ? null : (folders.find((f) => f.id === activeFolderId) ?? null);
}

/** What the folder grid shows for the catalog and the view's filters. */
export function homeGrid(input: HomeGridInput): HomeGrid {
  const searchMode = input.searchQuery !== "";
  const current = searchMode ? null : currentFolder(input.folders, input.activeFolderId);
  const visible = visibleConnections(input);
  const here = current?.id ?? null;

  let folderCards: Folder[] = [];
  if (!searchMode) {
    folderCards = childFolders(input.folders, here);
    if (isAttributeFilterActive(input)) {
      const wantedTags = new Set(input.activeTagIds);
      const holding = new Set(visible.map((c) => c.folder_id).filter((id) => id !== null));
      folderCards = folderCards.filter(
        (folder) =>
          folder.tag_ids.some((id) => wantedTags.has(id)) ||
          folderSubtreeIds(input.folders, folder.id).some((id) => holding.has(id)),
      );
    }
  }
  const connectionCards = searchMode ? visible : visible.filter((c) => c.folder_id === here);

  let emptyText: string | null = null;
  if (folderCards.length === 0 && connectionCards.length === 0) {
    if (searchMode) emptyText = EMPTY_SEARCH;
    else if (current && subtreeHoldsConnections(input, current.id)) emptyText = null;
    else if (input.activeFolderId !== null) emptyText = EMPTY_FOLDER;
    // Filters that hide everything must not claim the catalog is empty.
    else if (isFilterActive(input) && input.connections.length > 0) emptyText = EMPTY_FILTERED;
    else emptyText = EMPTY_CATALOG;
  }
  return { searchMode, current, folderCards, connectionCards, emptyText };
}

function subtreeHoldsConnections(input: HomeGridInput, folderId: string): boolean {
  const subtree = new Set(folderSubtreeIds(input.folders, folderId));
  return input.connections.some((c) => c.folder_id !== null && subtree.has(c.folder_id));
}

/** "Select All": the current folder's child folders (hidden ones too), then its listed connections. */
export function selectAllIds(
  input: HomeGridInput,
): string[] {
  const here = currentFolder(input.folders, input.activeFolderId)?.id ?? null;
  const folders = childFolders(input.folders, here).map((folder) => folder.id);
  const connections = visibleConnections(input)
    .filter((connection) => connection.folder_id === here)
    .map((connection) => connection.id);
  return [...folders, ...connections];
}

export interface FolderCounts {
  /** Saved connections anywhere below the folder. */
  items: number;
  subfolders: number;
}

/** Counts for every folder card, from all connections, not only the filtered ones. */
export function folderCounts(
  folders: readonly Folder[],
  connections: readonly Connection[],
): Map<string, FolderCounts> {
  const direct = new Map<string, number>();
  for (const connection of connections) {
    if (connection.folder_id !== null) {
      direct.set(connection.folder_id, (direct.get(connection.folder_id) ?? 0) + 1);
    }
  }
  const counts = new Map<string, FolderCounts>();
  for (const folder of folders) {
    const items = folderSubtreeIds(folders, folder.id).reduce((sum, id) => sum + (direct.get(id) ?? 0), 0);
    const subfolders = folders.filter((child) => child.parent_id === folder.id).length;
    counts.set(folder.id, { items, subfolders });
  }
  return counts;
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

/** "3 items · 1 subfolder", or "Empty folder". */
export function folderCountLabel({ items, subfolders }: FolderCounts): string {
  const parts: string[] = [];
  if (items > 0) parts.push(plural(items, "item"));
  if (subfolders > 0) parts.push(plural(subfolders, "subfolder"));
  return parts.length === 0 ? "Empty folder" : parts.join(" · ");
}
