import * as api from "../api";
import { objectFormOpening, formDescription } from "../forms/formParams";
import { asDependents, type Dependent } from "../forms/DependenciesDialog";
import { errorText } from "../shell/errorText";
import { tabStore } from "../stores/tabStore";
import { toastStore } from "../stores/toastStore";
import { workspaceStore } from "../stores/workspaceStore";
import { copyText } from "../widgets/copyText";
import { itemName, itemSchema, type ObjectItem } from "../workspace/items";
import type { ObjectType } from "../workspace/objectTypes";

export const CLIPBOARD_REFUSED = "Could not write to the clipboard";

const notifyError = (reason: unknown) => void toastStore.getState().notify(errorText(reason), "error");

/** "Create…" from a row: the current schema, else the item's; described by the item's name. */
export function openCreateForm(type: ObjectType, item: ObjectItem): void {
  const opening = objectFormOpening(type.kind, item, "create", workspaceStore.getState().currentSchema);
  tabStore.getState().openFormTab({ ...opening, description: formDescription("create", type.kind, itemName(item)) });
}

export function openEditForm(type: ObjectType, item: ObjectItem): void {
  tabStore.getState().openFormTab(objectFormOpening(type.kind, item, "edit", workspaceStore.getState().currentSchema));
}

/**
 * "Copy DDL": the reply is handed to the clipboard as a promise at once (it takes writes only
 * while the click is handled). A failed lookup or a refused write is told, never silent.
 */
export function copyObjectDdl(connectionId: string, type: ObjectType, item: ObjectItem): Promise<void> {
  const ddl = api.getObjectDdl(connectionId, itemSchema(item), type.kind, itemName(item), api.objectLookupKeys(type.kind, item));
  return copyText(ddl).then(
    (written) => void (written || toastStore.getState().notify(CLIPBOARD_REFUSED, "error")),
    notifyError,
  );
}

/** "Dependencies": the list, or null (and the error told) when the lookup fails. */
export async function lookUpDependents(connectionId: string, type: ObjectType, item: ObjectItem): Promise<Dependent[] | null> {
  try {
    const found = await api.getObjectDependencies(
      connectionId,
      itemSchema(item),
      type.kind,
      itemName(item),
      api.objectLookupKeys(type.kind, item),
    );
    return asDependents(found);
  } catch (reason) {
    notifyError(reason);
    return null;
  }
}
