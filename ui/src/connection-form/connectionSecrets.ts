import * as api from "../api";
import type { ConnectionInput } from "../api/types";

/**
 * The keychain rule: with the flag on a typed password is stored and an empty
 * one keeps what is stored; with the flag off the stored one goes and the
 * typed one is kept nowhere. Rejects with the password store's text.
 */
export async function applyKeychainRule(
  connectionId: string,
  useKeychain: boolean | undefined,
  password: string | null | undefined,
): Promise<void> {
  if (useKeychain ?? true) {
    if (password) await api.saveConnectionPassword(connectionId, password);
    return;
  }
  // Nothing to keep: a failure to delete leaves a password we no longer use.
  await api.deleteConnectionPassword(connectionId).catch(() => {});
}

/** Stores the typed SSH password and key passphrase; empty fields keep what is stored. */
export async function saveSshSecrets(connectionId: string, input: ConnectionInput): Promise<void> {
  if (!input.ssh_host) return;
  const usesPassword = (input.ssh_auth_method ?? "password") === "password";
  if (usesPassword && input.ssh_password) {
    await api.saveConnectionSshPassword(connectionId, input.ssh_password);
  }
  if (input.ssh_passphrase) await api.saveConnectionSshPassphrase(connectionId, input.ssh_passphrase);
}

/** Every secret of the input into the password store, the database password first. */
export async function storeConnectionSecrets(
  connectionId: string,
  input: ConnectionInput,
): Promise<void> {
  await applyKeychainRule(connectionId, input.use_keychain, input.password);
  await saveSshSecrets(connectionId, input);
}
