import * as api from "../api";
import { changesStore, type ChangeTarget } from "../stores/changesStore";
import { previewText, stageStatements } from "../forms/staging";
import { foundColumn, isReorder, isStale, STALE_TEXT, tableRequest, type TableAction, type TableParams } from "./tableRows";

/** Where the table form sends its requests, and how it describes what it stages. */
export interface TableFormContext {
  target: ChangeTarget;
  sqlite: boolean;
  mode: "create" | "edit";
  description: string;
}

/**
 * The options an edit chose besides its columns (PostgreSQL): the edit request ignores them, so
 * they go as their own request. Null when neither was chosen.
 */
export function optionsAction(action: TableAction): Record<string, unknown> | null {
  const options: Record<string, unknown> = { op: "options" };
  if (action.tablespace) options.tablespace = action.tablespace;
  if (action.rls) options.rls = action.rls;
  return Object.keys(options).length > 1 ? options : null;
}

/** The statements of a create or an edit (with the edit's options after its own statements). */
async function tableStatements(params: TableParams, ctx: TableFormContext): Promise<string[]> {
  const { connectionId } = ctx.target;
  const statements = await api.buildObjectDdl(connectionId, "table", tableRequest(params, ctx));
  const options = ctx.mode === "edit" && !ctx.sqlite ? optionsAction(params.action) : null;
  if (!options) return statements;
  const more = await api.buildObjectDdl(connectionId, "table", { schema: params.schema, name: params.name, action: options });
  return [...statements, ...more];
}

/** The preview: a reorder's rebuild script, else the statements joined. */
export async function tablePreview(params: TableParams, ctx: TableFormContext): Promise<string> {
  if (isReorder(params.action)) {
    return api.buildRebuildScript(ctx.target.connectionId, params.schema, params.name, params.action.columns);
  }
  return previewText(await tableStatements(params, ctx));
}

const rebuildDescription = (schema: string, table: string) => `Rebuild table ${schema}.${table}`;

/**
 * Stages what the form asks for: a reorder as one rebuild; an edit after checking that the table
 * is as the form found it; a SQLite edit that rebuilds the table as one rebuild too, so that its
 * statements run together with foreign keys off. Fails with the text to show.
 */
export async function stageTable(params: TableParams, ctx: TableFormContext): Promise<void> {
  const { connectionId } = ctx.target;
  const { schema, name, action } = params;
  const { addChange } = changesStore.getState();
  if (isReorder(action)) {
    const sql = await api.buildRebuildScript(connectionId, schema, name, action.columns);
    addChange({ type: "rebuild_table", sql, schema, table: name, description: rebuildDescription(schema, name), target: ctx.target });
    return;
  }
  if (ctx.mode === "edit" && action.old_columns) {
    // Read afresh from where the found columns came from, not from the explorer's first read.
    const now = await api.getTableColumns(connectionId, schema, name);
    if (isStale(action.old_columns, now.map(foundColumn))) throw STALE_TEXT;
  }
  const statements = await tableStatements(params, ctx);
  if (ctx.sqlite && ctx.mode === "edit" && statements.length > 1) {
    addChange({
      type: "rebuild_table",
      sql: statements.join(";\n"),
      schema: "main",
      table: name,
      description: rebuildDescription("main", name),
      target: ctx.target,
    });
    return;
  }
  stageStatements(statements, ctx.description, ctx.target, { schema, table: name });
}
