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
