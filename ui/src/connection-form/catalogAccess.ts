import type { Connection } from "../api/types";
import { catalogStore, clearSessionPasswords, type CatalogState } from "../stores/catalogStore";
import { settingsStore } from "../stores/settingsStore";

// The one place the form and the viewer reach the catalog and settings state.

export { clearSessionPasswords };
export { folderPathLabel } from "../stores/catalog";

export interface CatalogAccess extends CatalogState {
  /** Shows a record the catalog has just created without a full reload. */
  addConnection: (connection: Connection) => void;
}

const addConnection = (connection: Connection) =>
  catalogStore.setState((state) => ({ connections: [...state.connections, connection] }));

export const catalogAccess = {
  getState: (): CatalogAccess => ({ ...catalogStore.getState(), addConnection }),
  setState: catalogStore.setState,
};

export function useCatalogAccess<T>(select: (state: CatalogState) => T): T {
  return catalogStore(select);
}

/** The user's default ports per engine, once the settings have arrived. */
export function useDefaultPorts(): Readonly<Record<string, number | null>> | null {
  return settingsStore((state) => state.settings?.default_ports ?? null);
}

