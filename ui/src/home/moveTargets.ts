import type { Folder } from "../api/types";
import { folderSubtreeIds } from "../stores/catalog";

/**
 * The folders a selection may move into: every folder but the selected
 * folders and the folders below them, which the catalog refuses anyway.
 */
export function moveTargets(folders: readonly Folder[], selectedIds: readonly string[]): Folder[] {
  const excluded = new Set<string>();
  for (const id of selectedIds) {
    if (folders.some((folder) => folder.id === id)) {
      for (const below of folderSubtreeIds(folders, id)) excluded.add(below);
    }
  }
  return folders.filter((folder) => !excluded.has(folder.id));
}
