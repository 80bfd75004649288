import { changesStore, type ChangeTarget } from "../stores/changesStore";

/** Statements as the preview shows them. */
export const previewText = (statements: readonly string[]) => statements.join("\n;\n");

/** A description, followed by " ({i}/{n})" when one request gave several statements (i from 1). */
export const numbered = (description: string, index: number, count: number) =>
  count > 1 ? `${description} (${index + 1}/${count})` : description;

/** Where staged statements belong, besides their target. */
export interface StagedPlace {
  schema?: string;
  table?: string;
  /** What they act on, when it is not a table of the place. */
  object?: string;
}

/** The members of a request (or a listed object) that name what it acts on. */
interface Named {
  schema?: unknown;
  name?: unknown;
  /** The table an index or a constraint belongs to. */
  table?: unknown;
}

const paramText = (params: Named, key: keyof Named) => {
  const value = params[key];
  return typeof value === "string" ? value.trim() : "";
};

/**
 * What a form's request acts on, read from the request itself when it is staged (the tab's own
 * title and description may name the object the form was opened from): "schema.name", or the
 * name alone without a schema.
 */
export function requestObject(params: Named): string {
  const schema = paramText(params, "schema");
  const name = paramText(params, "name");
  return schema && name ? `${schema}.${name}` : name;
}

/**
 * "Create {name}" or "Edit {name}" of the request's own name, the kind standing in for none,
 * followed by " on {schema}.{table}" for a request on a table (an index, a constraint).
 */
export function requestDescription(mode: "create" | "edit", kind: string, params: Named): string {
  const table = paramText(params, "table");
  const schema = paramText(params, "schema");
  const on = table ? ` on ${schema ? `${schema}.` : ""}${table}` : "";
  return `${mode === "edit" ? "Edit" : "Create"} ${paramText(params, "name") || kind}${on}`;
}

/** Stages each statement, in order, as one "ddl" change; returns the ids of the changes. */
export function stageStatements(
  statements: readonly string[],
  description: string,
  target: ChangeTarget,
  place: StagedPlace = {},
): string[] {
  const { addChange } = changesStore.getState();
  return statements.map((sql, index) =>
    addChange({ type: "ddl", sql, description: numbered(description, index, statements.length), target, ...place }),
  );
}
