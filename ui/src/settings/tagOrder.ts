import type { Tag } from "../api/types";

/**
 * The stored order when it names exactly the tags there are, else the shown
 * order (a stored order can still name deleted tags and miss new ones).
 */
export function baseOrder(tagOrder: readonly string[], shown: readonly Tag[]): string[] {
  const ids = new Set(shown.map((tag) => tag.id));
  const current =
    tagOrder.length === shown.length &&
    new Set(tagOrder).size === ids.size &&
    tagOrder.every((id) => ids.has(id));
  return current ? [...tagOrder] : shown.map((tag) => tag.id);
}

/** The order with `id` moved to `to`'s place, the ids between shifting by one; null when nothing moves. */
export function movedTo(order: readonly string[], id: string, to: string): string[] | null {
  const from = order.indexOf(id);
  const target = order.indexOf(to);
  if (from < 0 || target < 0 || from === target) return null;
  const next = [...order];
  next.splice(from, 1);
  next.splice(target, 0, id);
  return next;
}

/** The order with `id` swapped with its neighbour one step up (-1) or down (+1); null past either end. */
export function swappedWithNeighbour(
  order: readonly string[],
  id: string,
  step: -1 | 1,
): string[] | null {
  const from = order.indexOf(id);
  const to = from + step;
  if (from < 0 || to < 0 || to >= order.length) return null;
  return movedTo(order, id, order[to]!);
}
