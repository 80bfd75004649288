import type { TableInfo } from "../api/types";
import type { CacheScope, ColumnCache } from "./columnCache";
import { SQL_KEYWORDS } from "./keywords";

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

/**
 * The completions at a cursor, from the text of its line up to it. A table context whose
 * columns are not cached yet answers nothing and starts loading them.
 */
export function provideCompletions(
  lineBefore: string,
  workspace: CompletionWorkspace,
  open: CacheScope | null,
  cache: ColumnCache,
): Completions {
  const context = tableContext(lineBefore);
  if (context) {
    const schema = context.schema ?? workspace.currentSchema;
    const cached = schema !== null && open ? cache.get(open, schema, context.table) : undefined;
    if (cached) {
      return { suggestions: cached.map((c) => ({ label: c.name, kind: "column" })), incomplete: false };
    }
    if (open) void cache.fill(open, schema ?? "public", context.table);
    return { suggestions: [], incomplete: true };
  }
  const inSchema = workspace.tables.filter(
    (t) => workspace.currentSchema === null || t.schema === workspace.currentSchema,
  );
  const tableNames = [...new Set(inSchema.map((t) => t.name))];
  return {
    suggestions: [
      ...SQL_KEYWORDS.map((label): Suggestion => ({ label, kind: "keyword" })),
      ...tableNames.map((label): Suggestion => ({ label, kind: "table" })),
    ],
    incomplete: false,
  };
}
