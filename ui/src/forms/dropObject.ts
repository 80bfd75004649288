import * as api from "../api";
import { changesStore, type ChangeTarget } from "../stores/changesStore";
import type { FormKind } from "../stores/tabStore";
import type { Dependent } from "./DependenciesDialog";
import { dropParams, dropWord } from "./formParams";
import type { ObjectItem } from "../workspace/items";
import { requestObject } from "./staging";

const text = (value: unknown) => (typeof value === "string" ? value : "");

/** What depends on the object; a failed lookup counts as nothing. */
export async function dependentsOf(connectionId: string, kind: FormKind, item: ObjectItem): Promise<Dependent[]> {
  try {
    const found = await api.getObjectDependencies(
      connectionId,
      text(item.schema),
      kind,
      text(item.name),
      api.objectLookupKeys(kind, item),
    );
    return (found as unknown as Record<string, unknown>[]).map((d) => ({ name: text(d.name), class: text(d.class) }));
  } catch {
    return [];
  }
}

/** Stages the drop of the object: every statement a "ddl" change described "Drop {word} {name}". */
export async function dropObject(target: ChangeTarget, kind: FormKind, item: ObjectItem): Promise<void> {
  const statements = await api.buildObjectDdl(target.connectionId, kind, dropParams(kind, item));
  const description = `Drop ${dropWord(kind)} ${text(item.name)}`;
  const { addChange } = changesStore.getState();
  const object = requestObject(item);
  for (const sql of statements) addChange({ type: "ddl", sql, description, target, object });
}
