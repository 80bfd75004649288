import * as api from "../api";
import { tabStore } from "../stores/tabStore";

/**
 * Reloads the three lists at once for the schema (the current one when none is given) and
 * shows them only when all three came; a failure changes nothing and says nothing.
 * (The workspace store's own refreshTree takes this place once it is on the same branch.)
 */
export async function refreshTree(connectionId: string, schema?: string | null): Promise<void> {
  const target = schema ?? tabStore.getState().currentSchema;
  try {
    const [databases, schemas, tables] = await Promise.all([
      api.getDatabases(connectionId),
      api.getSchemas(connectionId),
      api.getTables(connectionId, target ?? undefined),
    ]);
    tabStore.getState().populate(databases, schemas, tables);
  } catch {
    // Left as it was,.
  }
}
