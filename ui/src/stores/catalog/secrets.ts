import * as api from "../../api";
import type { Connection, ConnectionInput } from "../../api/types";
import type { ConnectionSecrets } from "./connectionConfig";

// Passwords of connections kept out of the password store: memory only, never
// observed by views, gone when the interface ends.
const sessionPasswords = new Map<string, string>();

/** Forgets every session password; for a fresh start in tests. */
export function clearSessionPasswords(): void {
  sessionPasswords.clear();
}

export function setSessionPassword(connectionId: string, password: string): void {
  sessionPasswords.set(connectionId, password);
}

export function forgetSessionPassword(connectionId: string): void {
  sessionPasswords.delete(connectionId);
}

/** The database password: this session's for a connection outside the keychain, else the stored one. */
export async function readPassword(
  connectionId: string,
  connection: Pick<Connection, "use_keychain"> | undefined,
): Promise<string | null> {
  if (connection && connection.use_keychain === false) return sessionPasswords.get(connectionId) ?? null;
  return api.getConnectionPassword(connectionId);
}

const orNull = (read: Promise<string | null>) => read.catch(() => null);

/** The stored SSH password and passphrase of a tunnelled connection; nulls without a tunnel or on failure. */
export async function readSshSecrets(
  connectionId: string,
  sshHost: string | null | undefined,
): Promise<Pick<ConnectionSecrets, "sshPassword" | "sshPassphrase">> {
  if (!sshHost) return { sshPassword: null, sshPassphrase: null };
  const sshPassword = await orNull(api.getConnectionSshPassword(connectionId));
  const sshPassphrase = await orNull(api.getConnectionSshPassphrase(connectionId));
  return { sshPassword, sshPassphrase };
}

/**
 * Every secret of the input into the password store, the database password
 * first. The keychain rule: with the flag on a typed password is stored and an
 * empty one keeps what is stored; with the flag off the stored one goes and the
 * typed one is kept nowhere. Typed SSH secrets are stored; empty ones keep what
 * is stored. Rejects with the password store's text.
 */
export async function storeConnectionSecrets(connectionId: string, input: ConnectionInput): Promise<void> {
  if (input.use_keychain ?? true) {
    if (input.password) await api.saveConnectionPassword(connectionId, input.password);
  } else {
    // Nothing to keep: a failure to delete leaves a password we no longer use.
    await api.deleteConnectionPassword(connectionId).catch(() => {});
  }
  if (!input.ssh_host) return;
  const usesPassword = (input.ssh_auth_method ?? "password") === "password";
  if (usesPassword && input.ssh_password) {
    await api.saveConnectionSshPassword(connectionId, input.ssh_password);
  }
  if (input.ssh_passphrase) await api.saveConnectionSshPassphrase(connectionId, input.ssh_passphrase);
}
