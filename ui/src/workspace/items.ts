/** A list item as the list command returned it. */
export type ObjectItem = Readonly<Record<string, unknown>>;

const argumentTypes = (item: ObjectItem): string[] | null =>
  Array.isArray(item.argument_types) ? (item.argument_types as unknown[]).map(String) : null;

export const itemName = (item: ObjectItem) => (typeof item.name === "string" ? item.name : "");

/** The name, with the signature of a routine that takes arguments. */
export function displayName(item: ObjectItem): string {
  const args = argumentTypes(item);
  return args && args.length > 0 ? `${itemName(item)}(${args.join(", ")})` : itemName(item);
}

/** The name, with the argument types whenever the item has a list of them: tells overloads apart. */
export function identityKey(item: ObjectItem): string {
  const args = argumentTypes(item);
  return args ? `${itemName(item)}(${args.join(",")})` : itemName(item);
}

/** The item's schema; empty for objects outside schemas (roles). */
export const itemSchema = (item: ObjectItem) => (typeof item.schema === "string" ? item.schema : "");

/** Whether the row shows under the filter: trimmed, case-blind, within the display name. */
export function matchesFilter(item: ObjectItem, filter: string): boolean {
  const wanted = filter.trim().toLowerCase();
  return wanted === "" || displayName(item).toLowerCase().includes(wanted);
}

/** What the list reads when it shows no row. */
export function emptyListText(plural: string, filter: string): string {
  return filter.trim() !== "" ? `No ${plural} matching "${filter}"` : `No ${plural} found`;
}
