import { invoke } from "../shell/invoke";
import type { Folder, FolderInput } from "./types";

export const getFolders = () => invoke<Folder[]>("get_folders");

export const createFolder = (input: FolderInput) => invoke<Folder>("create_folder", { input });

export const updateFolder = (id: string, input: FolderInput) =>
  invoke<Folder>("update_folder", { id, input });

export const deleteFolder = (id: string) => invoke<null>("delete_folder", { id });

export const addFolderTags = (folderId: string, tagIds: string[]) =>
  invoke<null>("add_folder_tags", { folderId, tagIds });
