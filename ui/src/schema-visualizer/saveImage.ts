import { saveDialog } from "../shell/dialog";
import { writeFile } from "../shell/fs";

/**
 * The native save dialog with one filter for the format, then the shell's file write. Returns
 * the chosen path once written (the success notice names it); null when cancelled.
 */
export async function saveImageFile(name: string, bytes: Uint8Array, filterName: string): Promise<string | null> {
  const extension = name.slice(name.lastIndexOf(".") + 1);
  const path = await saveDialog({ defaultPath: name, filters: [{ name: filterName, extensions: [extension] }] });
  if (path === null) return null;
  await writeFile(path, bytes);
  return path;
}
