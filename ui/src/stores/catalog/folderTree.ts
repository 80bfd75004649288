import type { Folder } from "../../api/types";

// Every walk keeps the ids it has seen: the catalog should hold a tree, but a
// loop written by another tool or an old version must not hang the interface.

/** The id followed by every folder below it, depth first, each level in array order. */
export function folderSubtreeIds(folders: readonly Folder[], folderId: string): string[] {
  const children = childrenByParent(folders);
  const ids: string[] = [];
  const seen = new Set<string>();
  const visit = (id: string) => {
    if (seen.has(id)) return;
    seen.add(id);
    ids.push(id);
    for (const child of children.get(id) ?? []) visit(child.id);
  };
  visit(folderId);
  return ids;
}

/** The folders from the top level down to the given one; empty for null or an unknown id. */
export function folderPath(folders: readonly Folder[], folderId: string | null): Folder[] {
  if (folderId === null) return [];
  const byId = new Map(folders.map((folder) => [folder.id, folder]));
  const path: Folder[] = [];
  const seen = new Set<string>();
  let current = byId.get(folderId);
  while (current && !seen.has(current.id)) {
    seen.add(current.id);
    path.unshift(current);
    current = current.parent_id === null ? undefined : byId.get(current.parent_id);
  }
  return path;
}

export const PATH_SEPARATOR = " → ";

/** "Root" for the top level, else the names along the path. */
export function folderPathLabel(folders: readonly Folder[], folderId: string | null): string {
  const path = folderPath(folders, folderId);
  return path.length === 0 ? "Root" : path.map((folder) => folder.name).join(PATH_SEPARATOR);
}

/** The folders directly under parentId (null: the top level), in array order. */
export function childFolders(folders: readonly Folder[], parentId: string | null): Folder[] {
  return folders.filter((folder) => folder.parent_id === parentId);
}

function childrenByParent(folders: readonly Folder[]): Map<string | null, Folder[]> {
  const children = new Map<string | null, Folder[]>();
  for (const folder of folders) {
    const list = children.get(folder.parent_id);
    if (list) list.push(folder);
    else children.set(folder.parent_id, [folder]);
  }
  return children;
}
