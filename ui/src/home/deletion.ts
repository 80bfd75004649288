import type { Connection, Folder } from "../api/types";
import { errorText } from "../shell/errorText";
import { catalogStore } from "../stores/catalogStore";
import { toastStore } from "../stores/toastStore";
import { viewStore } from "../stores/viewStore";

export type PendingDelete =
  | { kind: "connection"; connection: Connection }
  | { kind: "folder"; folder: Folder }
  | { kind: "selected"; count: number };

export function confirmationText(pending: PendingDelete): { title: string; message: string } {
  switch (pending.kind) {
    case "connection":
      return {
        title: "Delete Connection",
        message: `Are you sure you want to delete "${pending.connection.name}"?`,
      };
    case "folder":
      return {
        title: "Delete Folder",
        message: `Are you sure you want to delete "${pending.folder.name}"? Any items inside this folder will be moved to the parent folder.`,
      };
    case "selected":
      return {
        title: "Delete Items",
        message: `Are you sure you want to delete ${pending.count} item${pending.count === 1 ? "" : "s"}?`,
      };
  }
}

/** Carries out a delete; failures go to the console and the view continues. */
export async function performDelete(pending: PendingDelete): Promise<void> {
  const catalog = catalogStore.getState();
  switch (pending.kind) {
    case "connection":
      // A refusal says why the connection stays (the password store would not let go of its
      // secrets, say), where the user sees it.
      await catalog
        .deleteConnection(pending.connection.id)
        .catch((error) => toastStore.getState().notify(`Failed to delete connection: ${errorText(error)}`, "error"));
      return;
    case "folder":
      try {
        await catalog.deleteFolder(pending.folder.id);
        if (viewStore.getState().activeFolderId === pending.folder.id) {
          viewStore.getState().setActiveFolderId(null);
        }
      } catch (error) {
        console.error("Failed to delete folder:", error);
      }
      return;
    case "selected": {
      for (const id of viewStore.getState().selectedItemIds) {
        const isFolder = catalogStore.getState().folders.some((folder) => folder.id === id);
        try {
          if (isFolder) await catalogStore.getState().deleteFolder(id);
          else await catalogStore.getState().deleteConnection(id);
        } catch (error) {
          console.error("Failed to delete item:", error);
        }
      }
      viewStore.getState().clearSelection();
    }
  }
}
