import type { SchemaGraph } from "../api/types";

/**
 * How many tables each reply of a diagram's graph holds. A schema of 50,000 tables came as one
 * reply of 38 MB, which held the page for a second to parse; a page of these parses in a few
 * milliseconds, and the window paints between pages.
 */
export const GRAPH_PAGE_TABLES = 1000;

/** Asks for the tables named after `after` (from the first when null), at most `limit` of them. */
export type GraphPageFetch = (after: string | null, limit: number) => Promise<SchemaGraph>;

/**
 * Whether `a` sorts after `b` as the backend orders names, byte by byte in UTF-8: by code
 * points, which `>` on strings is not (it compares UTF-16 units, which order characters beyond
 * U+FFFF before U+E000 to U+FFFF).
 */
export function sortsAfter(a: string, b: string): boolean {
  const left = a[Symbol.iterator]();
  const right = b[Symbol.iterator]();
  for (;;) {
    const x = left.next();
    const y = right.next();
    if (x.done || y.done) return !x.done;
    const difference = x.value.codePointAt(0)! - y.value.codePointAt(0)!;
    if (difference !== 0) return difference > 0;
  }
}

/**
 * A schema's whole graph, a page after another until one comes short, in the order the pages
 * come (the tables' own order). `wanted` is asked after each page: once it says no, nothing
 * more is asked for and the answer is null. A page that does not start past the one before
 * fails the taking, rather than drawing tables twice or asking for it again forever.
 */
export async function graphInPages(
  fetchPage: GraphPageFetch,
  wanted: () => boolean,
  limit: number = GRAPH_PAGE_TABLES,
): Promise<SchemaGraph | null> {
  const graph: SchemaGraph = { tables: [], relationships: [] };
  let after: string | null = null;
  for (;;) {
    const page = await fetchPage(after, limit);
    if (!wanted()) return null;
    const first = page.tables[0]?.name;
    if (after !== null && first !== undefined && !sortsAfter(first, after)) throw `The schema's tables after "${after}" came out of order`;
    for (const table of page.tables) graph.tables.push(table);
    for (const relationship of page.relationships) graph.relationships.push(relationship);
    if (page.tables.length < limit) return graph;
    after = page.tables.at(-1)!.name;
  }
}
