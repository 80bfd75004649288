import type { TargetLookups } from "../stores/workspaceStore";

/** The table whose foreign keys are followed, and on which engine. */
export interface KeyPlace {
  connectionId: string;
  schema: string;
  table: string;
  engine: string;
}

/**
 * The schema of the table a foreign key references. PostgreSQL keys may cross schemas, and a
 * table's column list names only the referenced table, so its schema comes from the graph of
 * the table's own schema; a key the graph does not confirm gives null. MySQL reads a key within
 * its database, SQLite within its file: there the table's own schema holds the referenced one.
 */
export async function referencedSchema(
  lookups: TargetLookups,
  place: KeyPlace,
  column: string,
  [table, keyColumn]: readonly [string, string],
): Promise<string | null> {
  if (place.engine !== "postgresql") return place.schema;
  const key = await lookups.foreignKey(place.schema, place.table, column);
  return key && key[1] === table && key[2] === keyColumn ? key[0] : null;
}
