import type { TableInfo } from "../api/types";
import type { CacheScope, ColumnCache } from "./columnCache";
import { SQL_KEYWORDS } from "./keywords";
import { NO_SCOPE, tableAliased, type StatementScope } from "./statementScope";

export type SuggestionKind = "keyword" | "table" | "column";

export interface Suggestion {
  /** Shown and inserted as it is, never quoted. */
  label: string;
  kind: SuggestionKind;
}

export interface Completions {
  suggestions: Suggestion[];
  /** The list may change: ask again as typing goes on. */
  incomplete: boolean;
}

export interface CompletionWorkspace {
  tables: readonly TableInfo[];
  currentSchema: string | null;
}

// [schema.]table. with optional blanks after it, at the end of the text; names are ASCII
// letters, digits and underscores, and a quoted or non-ASCII name does not count.
const TABLE_CONTEXT = /(?<![\p{L}\p{N}_"$])(?:([A-Za-z0-9_]+)\.)?([A-Za-z0-9_]+)\.\s*$/u;

export function tableContext(lineBefore: string): { schema: string | null; table: string } | null {
  const match = TABLE_CONTEXT.exec(lineBefore);
  return match ? { schema: match[1] ?? null, table: match[2]! } : null;
}

/** The columns of the tables the statement names, each name once; whether some are still loading. */
function namedColumns(
  scope: StatementScope,
  workspace: CompletionWorkspace,
  open: CacheScope,
  cache: ColumnCache,
): { columns: Suggestion[]; incomplete: boolean } {
  const names = new Set<string>();
  let incomplete = false;
  for (const named of scope.tables) {
    const schema = named.schema ?? workspace.currentSchema;
    const cached = schema !== null ? cache.get(open, schema, named.table) : undefined;
    if (!cached) {
      incomplete = true;
      void cache.fill(open, schema ?? "public", named.table);
      continue;
    }
    for (const column of cached) names.add(column.name);
  }
  return { columns: [...names].map((label) => ({ label, kind: "column" })), incomplete };
}

/**
 * The completions at a cursor, from the text of its line up to it and what the statement around
 * it names. After `table.` or `alias.`, that table's columns; where a column goes (a select
 * list, WHERE, ON, ORDER BY, GROUP BY), the columns of the statement's tables before the
 * keywords and table names. Columns not cached yet are loaded and asked for again.
 */
export function provideCompletions(
  lineBefore: string,
  workspace: CompletionWorkspace,
  open: CacheScope | null,
  cache: ColumnCache,
  scope: StatementScope = NO_SCOPE,
): Completions {
  const context = tableContext(lineBefore);
  if (context) {
    const aliased = context.schema === null ? tableAliased(scope, context.table) : null;
    const table = aliased?.table ?? context.table;
    const schema = (aliased ? aliased.schema : context.schema) ?? workspace.currentSchema;
    const cached = schema !== null && open ? cache.get(open, schema, table) : undefined;
    if (cached) {
      return { suggestions: cached.map((c) => ({ label: c.name, kind: "column" })), incomplete: false };
    }
    if (open) void cache.fill(open, schema ?? "public", table);
    return { suggestions: [], incomplete: true };
  }
  const inSchema = workspace.tables.filter(
    (t) => workspace.currentSchema === null || t.schema === workspace.currentSchema,
  );
  const tableNames = [...new Set(inSchema.map((t) => t.name))];
  const words = [
    ...SQL_KEYWORDS.map((label): Suggestion => ({ label, kind: "keyword" })),
    ...tableNames.map((label): Suggestion => ({ label, kind: "table" })),
  ];
  if (!scope.wantsColumns || !open || scope.tables.length === 0) return { suggestions: words, incomplete: false };
  const { columns, incomplete } = namedColumns(scope, workspace, open, cache);
  return { suggestions: [...columns, ...words], incomplete };
}
