import { type CommandArgs, invoke } from "../shell/invoke";

// Secrets live only in the desktop's password store, keyed by connection.

/** How every keychain command fails while the desktop's Secret Service cannot be reached. */
export const KEYRING_UNAVAILABLE_PREFIX = "plugin initialization failed:";

const unavailableListeners = new Set<() => void>();

/** Calls `listener` each time a keychain command fails for want of a Secret Service; returns
 * the function that stops it. */
export function onKeyringUnavailable(listener: () => void): () => void {
  unavailableListeners.add(listener);
  return () => {
    unavailableListeners.delete(listener);
  };
}

function keychainInvoke<T>(cmd: string, args: CommandArgs): Promise<T> {
  return invoke<T>(cmd, args).catch((reason: unknown) => {
    if (typeof reason === "string" && reason.startsWith(KEYRING_UNAVAILABLE_PREFIX)) {
      for (const listener of unavailableListeners) listener();
    }
    throw reason;
  });
}

export const saveConnectionPassword = (connectionId: string, password: string) =>
  keychainInvoke<null>("save_connection_password", { connectionId, password });

/** null when nothing is stored. */
export const getConnectionPassword = (connectionId: string) =>
  keychainInvoke<string | null>("get_connection_password", { connectionId });

export const deleteConnectionPassword = (connectionId: string) =>
  keychainInvoke<null>("delete_connection_password", { connectionId });

export const saveConnectionSshPassword = (connectionId: string, password: string) =>
  keychainInvoke<null>("save_connection_ssh_password", { connectionId, password });

export const getConnectionSshPassword = (connectionId: string) =>
  keychainInvoke<string | null>("get_connection_ssh_password", { connectionId });

export const saveConnectionSshPassphrase = (connectionId: string, passphrase: string) =>
  keychainInvoke<null>("save_connection_ssh_passphrase", { connectionId, passphrase });

export const getConnectionSshPassphrase = (connectionId: string) =>
  keychainInvoke<string | null>("get_connection_ssh_passphrase", { connectionId });
