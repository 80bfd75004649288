import { invoke } from "../shell/invoke";
import { saveDialog } from "../shell/dialog";

// The native save dialog, then the shell's file write. (The shell's own saveGeneratedFile takes
// this place once it is on the same branch.)
function toBase64(bytes: Uint8Array): string {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary);
}

/** The chosen path once written; null when the dialog was cancelled. */
export async function saveImageFile(name: string, bytes: Uint8Array, filterName: string): Promise<string | null> {
  const extension = name.slice(name.lastIndexOf(".") + 1);
  const path = await saveDialog({ defaultPath: name, filters: [{ name: filterName, extensions: [extension] }] });
  if (path === null) return null;
  await invoke<null>("plugin:fs|write_file", { path, contents: toBase64(bytes) });
  return path;
}
