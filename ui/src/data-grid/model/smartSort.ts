import type { ColumnInfo, SortHints, SortRule } from "../../api/types";

const NUMERIC = new Set([
  "integer", "int", "int2", "int4", "int8", "smallint", "bigint", "serial", "bigserial", "smallserial",
  "tinyint", "mediumint", "numeric", "decimal", "real", "float", "float4", "float8", "double precision",
  "double", "number",
]);
const DATE_TYPES = [
  "timestamp", "timestamptz", "timestamp without time zone", "timestamp with time zone", "date", "datetime",
  "datetime2", "smalldatetime",
];

type Order = SortRule["order"];
type Finder = (columns: readonly ColumnInfo[]) => ColumnInfo | undefined;

const isNumeric = (column: ColumnInfo) => NUMERIC.has(column.data_type.toLowerCase());
const named = (column: ColumnInfo, name: string) => column.name.toLowerCase() === name;

/** The first name of the list that a column has (and, when asked, a numeric one). */
const byNames =
  (names: string[], numeric = false): Finder =>
  (columns) => {
    for (const name of names) {
      const found = columns.find((c) => named(c, name) && (!numeric || isNumeric(c)));
      if (found) return found;
    }
    return undefined;
  };

const firstWhere =
  (test: (column: ColumnInfo) => boolean): Finder =>
  (columns) =>
    columns.find(test);

// Tried in this order: the first that finds a column decides the sort.
const CANDIDATES: [Finder, Order][] = [
  [byNames(["updated_at", "modified_at", "changed_at", "altered_at", "revised_at"]), "desc"],
  [byNames(["created_at", "inserted_at", "added_at", "published_at", "posted_at", "registered_at"]), "desc"],
  [byNames(["deleted_at", "removed_at", "expired_at", "archived_at"]), "desc"],
  [firstWhere((c) => DATE_TYPES.some((type) => c.data_type.toLowerCase().includes(type))), "desc"],
  [firstWhere((c) => c.name.toLowerCase().endsWith("_at")), "desc"],
  [firstWhere((c) => c.name.toLowerCase().endsWith("_on")), "desc"],
  [firstWhere((c) => c.name.toLowerCase().startsWith("last_")), "desc"],
  [byNames(["id", "uid", "pk"], true), "desc"],
  [firstWhere((c) => isNumeric(c) && c.name.toLowerCase().endsWith("_id")), "desc"],
  [
    byNames(["seq", "sequence", "ordinal", "sort", "sort_order", "sortorder", "position", "pos", "display_order"], true),
    "asc",
  ],
  [byNames(["rank", "ranking", "priority", "weight", "score", "rating"], true), "desc"],
  [byNames(["version", "revision", "rev", "build", "release"], true), "desc"],
  [byNames(["count", "total", "amount", "quantity", "qty", "num", "number", "no"], true), "desc"],
];

/** The column and order a freshly opened table is sorted by, or null when none fits. */
export function smartSort(columns: readonly ColumnInfo[]): { column: string; order: Order } | null {
  for (const [find, order] of CANDIDATES) {
    const column = find(columns);
    if (column) return { column: column.name, order };
  }
  return null;
}

/** Below this many rows a sort costs little, index or not. */
export const SMALL_TABLE_ROWS = 100_000;

/**
 * Whether sorting a table by `column` unasked is cheap: an index serves the order, or the table
 * is small by the catalog's estimate (else by the count its page carried). A sort that is not
 * cheap would make every page a sort of the whole table.
 */
export function sortIsCheap(column: string, hints: SortHints | undefined, totalRows: number | null): boolean {
  if (hints?.indexed_columns.includes(column)) return true;
  const rows = hints?.estimated_rows ?? totalRows;
  return rows !== null && rows < SMALL_TABLE_ROWS;
}
