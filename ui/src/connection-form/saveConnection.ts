import * as api from "../api";
import type { Connection, ConnectionInput } from "../api/types";
import { errorText } from "../shell/errorText";
import { withoutSecrets } from "../stores/catalog/records";
import { toastStore } from "../stores/toastStore";
import { catalogStore } from "../stores/catalogStore";
import { storeConnectionSecrets } from "../stores/catalog/secrets";
import { validateConnectionInput } from "./validateConnectionInput";

const notify = (message: string, type: "success" | "error") =>
  toastStore.getState().notify(message, type);


/**
 * Saves a new connection and its secrets. Resolves true once the record
 * exists, also when a secret could not be stored: saving again would make a
 * duplicate, so the toast says which half failed.
 */
export async function saveNewConnection(input: ConnectionInput): Promise<boolean> {
  const invalid = validateConnectionInput(input);
  if (invalid) {
    notify(invalid, "error");
    return false;
  }
  let created: Connection;
  try {
    created = await api.createConnection(withoutSecrets(input));
  } catch (reason) {
    notify(`Failed to save connection: ${errorText(reason)}`, "error");
    return false;
  }
  catalogStore.getState().addConnection(created);
  try {
    await storeConnectionSecrets(created.id, input);
  } catch (reason) {
    notify(`Connection saved, but its password was not stored: ${errorText(reason)}`, "error");
    return true;
  }
  notify("Connection saved", "success");
  return true;
}

/** Updates a saved connection and its typed secrets; null when the record was not updated. */
export async function saveEditedConnection(
  connectionId: string,
  input: ConnectionInput,
): Promise<Connection | null> {
  let updated: Connection;
  try {
    updated = await api.updateConnection(connectionId, withoutSecrets(input));
  } catch (reason) {
    notify(`Failed to update: ${errorText(reason)}`, "error");
    return null;
  }
  try {
    await storeConnectionSecrets(connectionId, input);
    notify("Connection updated", "success");
  } catch (reason) {
    notify(`Connection updated, but its password was not stored: ${errorText(reason)}`, "error");
  }
  void catalogStore.getState().loadAll();
  return updated;
}
