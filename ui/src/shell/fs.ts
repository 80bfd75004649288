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

/** Writes bytes, which cross the bridge as base64. */
export const writeFile = (path: string, bytes: Uint8Array) =>
  invoke<null>("plugin:fs|write_file", { path, contents: toBase64(bytes) });

export function toBase64(bytes: Uint8Array): string {
  // In slices: String.fromCharCode takes its arguments on the stack.
  const SLICE = 0x8000;
  let binary = "";
  for (let i = 0; i < bytes.length; i += SLICE) {
    binary += String.fromCharCode(...bytes.subarray(i, i + SLICE));
  }
  return btoa(binary);
}
