import { useEffect } from "react";
import { settingsStore } from "../stores/settingsStore";
import { viewStore } from "../stores/viewStore";

/**
 * Opens the home view in the user's start-up folder. Only when no folder is
 * chosen, so a user who went back to "all" is not moved again.
 */
export function useDefaultFolder(): void {
  const defaultFolderId = settingsStore((state) => state.settings?.default_folder_id ?? null);
  useEffect(() => {
    if (defaultFolderId && viewStore.getState().activeFolderId === null) {
      viewStore.getState().setActiveFolderId(defaultFolderId);
    }
  }, [defaultFolderId]);
}
