import { saveDialog } from "./dialog";
import { writeFile } from "./fs";

/**
 * Offers a file the interface made (an export, an image) in the native save
 * dialog under name, with one filter for its extension, and writes it where
 * the user says. False when the dialog was cancelled: nothing is written.
 */
export async function saveGeneratedFile(name: string, bytes: Uint8Array | string): Promise<boolean> {
  const dot = name.lastIndexOf(".");
  const extension = dot > 0 ? name.slice(dot + 1) : "";
  const path = await saveDialog({
    defaultPath: name,
    filters: extension ? [{ name: extension.toUpperCase(), extensions: [extension] }] : [],
  });
  if (path === null) return false;
  await writeFile(path, typeof bytes === "string" ? new TextEncoder().encode(bytes) : bytes);
  return true;
}
