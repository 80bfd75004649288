import * as api from "../api";
import type { ObjectItem } from "./items";
import type { ObjectType } from "./objectTypes";

const asItems = (reply: unknown): ObjectItem[] => (Array.isArray(reply) ? (reply as ObjectItem[]) : []);

/** The type's list for the current schema (none: the server's own search path). */
export async function fetchObjectList(connectionId: string, type: ObjectType, schema: string | null): Promise<ObjectItem[]> {
  const source = type.source;
  const inSchema = schema ?? undefined;
  switch (source.command) {
    case "get_functions":
      return asItems(await api.getFunctions(connectionId, inSchema)).filter((item) => item.kind === source.kind);
    case "get_triggers":
      return asItems(await api.getTriggers(connectionId, inSchema));
    case "get_sequences":
      return asItems(await api.getSequences(connectionId, inSchema));
    case "get_enums":
      return asItems(await api.getEnums(connectionId, inSchema));
    case "get_indexes":
      return asItems(await api.getIndexes(connectionId, inSchema));
    case "get_constraints":
      return asItems(await api.getConstraints(connectionId, inSchema));
    case "get_extensions":
      return asItems(await api.getExtensions(connectionId));
    case "get_roles":
      return asItems(await api.getRoles(connectionId));
    case "get_hypertables": {
      const reply = await api.getHypertables(connectionId, inSchema);
      const items = asItems(reply?.items);
      return schema ? items.filter((item) => item.schema === schema) : items;
    }
  }
}

/** Whether the hypertables type is offered; any failure is a no. */
export async function probeHypertables(connectionId: string): Promise<boolean> {
  try {
    return (await api.getHypertables(connectionId)).available === true;
  } catch {
    return false;
  }
}

/**
 * Whether a loaded list is stale after the current schema moved: every type follows the schema
 * but roles, whose list is the server's.
 */
export const reloadOnSchema = (typeKey: string, loadedSchema: string | null | undefined, currentSchema: string | null) =>
  loadedSchema !== undefined && loadedSchema !== currentSchema && typeKey !== "roles";

/** The id of the newest committed "ddl" change in the queue, or null. */
export function lastCommittedDdl(queue: readonly { id: string; type: string; status: string }[]): string | null {
  for (let i = queue.length - 1; i >= 0; i--) {
    const entry = queue[i]!;
    if (entry.type === "ddl" && entry.status === "committed") return entry.id;
  }
  return null;
}
