/** One hit of the object search. */
export interface SearchHit {
  name: string;
  schema: string;
  object_type: string;
}

export interface HitGroup {
  type: string;
  /** Each hit with its position in the shown order, which the selection counts. */
  hits: { hit: SearchHit; index: number }[];
}

/** Hits grouped by type, the groups in the order each type first occurs. */
export function groupHits(hits: readonly SearchHit[]): HitGroup[] {
  const groups = new Map<string, SearchHit[]>();
  for (const hit of hits) {
    const group = groups.get(hit.object_type);
    if (group) group.push(hit);
    else groups.set(hit.object_type, [hit]);
  }
  let index = 0;
  return [...groups].map(([type, members]) => ({ type, hits: members.map((hit) => ({ hit, index: index++ })) }));
}

/** The hits in the order they are shown. */
export const shownOrder = (hits: readonly SearchHit[]) => groupHits(hits).flatMap((g) => g.hits.map((h) => h.hit));

/** The next (or previous) row, wrapping at both ends. */
export const stepSelection = (selected: number, count: number, step: 1 | -1) =>
  count === 0 ? 0 : (selected + step + count) % count;

const TABLE_TYPES = new Set(["TABLE", "VIEW", "MATERIALIZED VIEW"]);
const OBJECT_TYPE_KEYS: Record<string, string> = {
  FUNCTION: "functions",
  PROCEDURE: "procedures",
  TRIGGER: "triggers",
  SEQUENCE: "sequences",
  ENUM: "enums",
  EXTENSION: "extensions",
  INDEX: "indexes",
  CONSTRAINT: "constraints",
};

export type HitTarget = { view: "db-viewer"; schema: string; table: string } | { view: "objects"; schema: string; type: string };

/** Where a hit leads: tables and views to their tab in the explorer, the rest to their list. */
export function hitTarget(hit: SearchHit): HitTarget {
  if (TABLE_TYPES.has(hit.object_type)) return { view: "db-viewer", schema: hit.schema, table: hit.name };
  return { view: "objects", schema: hit.schema, type: OBJECT_TYPE_KEYS[hit.object_type] ?? "functions" };
}

/** Replies as hits; anything malformed is left out. */
export const asHits = (reply: unknown): SearchHit[] =>
  (Array.isArray(reply) ? reply : []).filter(
    (h): h is SearchHit =>
      typeof h === "object" && h !== null && typeof h.name === "string" && typeof h.object_type === "string",
  ).map((h) => ({ name: h.name, schema: typeof h.schema === "string" ? h.schema : "", object_type: h.object_type }));
