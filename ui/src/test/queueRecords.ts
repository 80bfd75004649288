import type { ColumnInfo } from "../api/types";
import { changesStore, type ChangeTarget } from "../stores/changesStore";
import { workspaceStore } from "../stores/workspaceStore";

export function column(name: string, fields: Partial<ColumnInfo> = {}): ColumnInfo {
  return {
    name,
    data_type: "text",
    is_nullable: true,
    is_pk: false,
    is_fk: false,
    fk_ref: null,
    default_value: null,
    editable: true,
    is_generated: false,
    ...fields,
  };
}

export const pk = (name: string, fields: Partial<ColumnInfo> = {}) =>
  column(name, { data_type: "integer", is_nullable: false, is_pk: true, editable: false, ...fields });

export const PG_SHOP: ChangeTarget = { connectionId: "pg", database: "shop" };
export const SQLITE_DEMO: ChangeTarget = { connectionId: "demo", database: "main" };

/** An empty queue with the given connection and database open. */
export function resetQueue(open: ChangeTarget | null = PG_SHOP): void {
  changesStore.getState().reset();
  openWorkspace(open);
}

/** Opens the target in the workspace store (a new generation), or leaves it with null. */
export function openWorkspace(open: ChangeTarget | null): void {
  if (open) workspaceStore.getState().open(open.connectionId, open.database);
  else workspaceStore.getState().leave();
}

/** An empty queue and empty workspace lists, with the given connection and database open. */
export function resetWorkspace(open: ChangeTarget | null = PG_SHOP): void {
  workspaceStore.getState().leave();
  resetQueue(open);
}
