import { invoke } from "../shell/invoke";

// Secrets live only in the desktop's password store, keyed by connection.

export const saveConnectionPassword = (connectionId: string, password: string) =>
  invoke<null>("save_connection_password", { connectionId, password });

/** null when nothing is stored. */
export const getConnectionPassword = (connectionId: string) =>
  invoke<string | null>("get_connection_password", { connectionId });

export const deleteConnectionPassword = (connectionId: string) =>
  invoke<null>("delete_connection_password", { connectionId });

export const saveConnectionSshPassword = (connectionId: string, password: string) =>
  invoke<null>("save_connection_ssh_password", { connectionId, password });

export const getConnectionSshPassword = (connectionId: string) =>
  invoke<string | null>("get_connection_ssh_password", { connectionId });

export const saveConnectionSshPassphrase = (connectionId: string, passphrase: string) =>
  invoke<null>("save_connection_ssh_passphrase", { connectionId, passphrase });

export const getConnectionSshPassphrase = (connectionId: string) =>
  invoke<string | null>("get_connection_ssh_passphrase", { connectionId });
