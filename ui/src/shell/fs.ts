import { invoke } from "./invoke";

export interface DirEntry {
  name: string;
  isFile: boolean;
  isDirectory: boolean;
}

export const exists = (path: string) => invoke<boolean>("plugin:fs|exists", { path });

export const mkdir = (path: string, options: { recursive?: boolean } = {}) =>
  invoke<null>("plugin:fs|mkdir", { path, ...options });

export const readDir = (path: string) => invoke<DirEntry[]>("plugin:fs|read_dir", { path });

export const readTextFile = (path: string) => invoke<string>("plugin:fs|read_text_file", { path });

export const writeTextFile = (path: string, contents: string) =>
  invoke<null>("plugin:fs|write_text_file", { path, contents });
