import type { Tag } from "../../api/types";

const byName = (a: Tag, b: Tag) => a.name.localeCompare(b.name);

/** Tags in the user's order: listed ones by position, then the others by name. */
export function orderedTags(tags: readonly Tag[], tagOrder: readonly string[]): Tag[] {
  if (tagOrder.length === 0) return [...tags];
  const position = new Map<string, number>();
  tagOrder.forEach((id, index) => {
    if (!position.has(id)) position.set(id, index);
  });
  return [...tags].sort((a, b) => {
    const pa = position.get(a.id);
    const pb = position.get(b.id);
    if (pa !== undefined && pb !== undefined) return pa - pb;
    if (pa !== undefined) return -1;
    if (pb !== undefined) return 1;
    return byName(a, b);
  });
}
