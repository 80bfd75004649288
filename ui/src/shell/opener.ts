import { invoke } from "./invoke";

/** Opens the address with the desktop's default handler. */
export const openUrl = (url: string) => invoke<null>("plugin:opener|open_url", { url });

/** Shows the file selected in the desktop's file manager. */
export const revealItemInDir = (path: string) =>
  invoke<null>("plugin:opener|reveal_item_in_dir", { path });
