import type { ColumnInfo } from "../api/types";
import { changesStore, type ChangeTarget } from "../stores/changesStore";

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
  changesStore.getState().setOpenTarget(open);
}
