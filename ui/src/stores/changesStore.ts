import { create } from "zustand";
import type { CellValue, DiffItem } from "../api/types";
import { NoOpenConnectionError, sameTarget, workspaceStore, type ChangeTarget } from "./workspaceStore";

export { NoOpenConnectionError, sameTarget, type ChangeTarget, type DiffItem };

export type ChangeType =
  | "update"
  | "insert"
  | "delete"
  | "bulk_insert"
  | "drop_table"
  | "empty_table"
  | "ddl"
  | "rebuild_table";

/** "cancelled" is drawn but never set. */
export type ChangeStatus = "pending" | "committed" | "failed" | "cancelled";

/** Column name → value, in column order. */
export type RowData = Record<string, CellValue>;

export interface PendingChange extends ChangeTarget {
  id: string;
  type: ChangeType;
  /** Statement or script of "ddl" and "rebuild_table"; empty otherwise. */
  sql: string;
  schema?: string;
  table?: string;
  /** What a "ddl" statement acts on, as its card names it ("public.trg_audit", "users.email"). */
  object?: string;
  /** Row locator of "update" and "delete"; {} for "insert". */
  primaryKey?: RowData;
  oldData: RowData | null;
  newData: RowData | null;
  columns?: string[];
  rows?: CellValue[][];
  status: ChangeStatus;
  error?: string;
  description: string | null;
  createdAt: number;
  /** Entries staged by one action share it (the first one's id): the queue shows and reverts them as one. */
  batch?: string;
}

export interface NewChange {
  type: ChangeType;
  schema?: string;
  table?: string;
  object?: string;
  primaryKey?: RowData;
  oldData?: RowData | null;
  newData?: RowData | null;
  columns?: string[];
  rows?: CellValue[][];
  sql?: string;
  description?: string | null;
  /** Where the change goes; the open connection and database when left out. */
  target?: ChangeTarget;
}

export interface ChangesState {
  changesQueue: PendingChange[];
  changesPanelExpanded: boolean;
  /**
   * True while a commit runs: a second one is ignored meanwhile, and the database picker and
   * the connection switch wait, so that the commit's target stays open.
   */
  committing: boolean;

  addChange: (change: NewChange) => string;
  /** Stages several changes as one action: one entry of the queue to see and to revert. */
  addChanges: (changes: readonly NewChange[]) => string[];
  stageCellEdit: (
    schema: string,
    table: string,
    primaryKey: RowData,
    oldData: RowData,
    newData: RowData,
    description?: string | null,
  ) => string;
  updateChange: (id: string, fields: Partial<Omit<PendingChange, "id">>) => void;
  removeChange: (id: string) => void;
  clearChanges: () => void;
  markChangeCommitted: (id: string) => void;
  markChangeFailed: (id: string, message: string) => void;
  /** A refused entry waits again, for the next commit, in its place in the queue. */
  requeueChange: (id: string) => void;
  toggleChangesPanel: () => void;
  /**
   * Stages the statements of every safe item (not destructive, with statements) as "ddl"
   * changes, on the target the items were compared on (the open one when left out).
   */
  addDiffItems: (items: readonly DiffItem[], target?: ChangeTarget) => void;
  setCommitting: (committing: boolean) => void;
  /** Queue and counter back to the start. */
  reset: () => void;
}

// Counts from 1 again after each reset.
let lastChangeNumber = 0;

const INITIAL = {
  changesQueue: [],
  changesPanelExpanded: true,
  committing: false,
} satisfies Partial<ChangesState>;

const firstMember = (data: RowData | null | undefined) => (data ? Object.keys(data)[0] : undefined);

/** Not in the database yet: waiting, or refused and kept for the user to mend, retry or discard. */
export const isUncommitted = (change: PendingChange) => change.status === "pending" || change.status === "failed";

export const isPendingOn = (change: PendingChange, target: ChangeTarget | null) =>
  change.status === "pending" && sameTarget(change, target);

export const changesStore = create<ChangesState>()((set, get) => ({
  ...INITIAL,
  addChange: (change) => {
    const target = change.target ?? workspaceStore.getState().target;
    if (!target) throw new NoOpenConnectionError();
    const id = `ch-${++lastChangeNumber}`;
    const entry: PendingChange = {
      id,
      type: change.type,
      sql: change.sql ?? "",
      oldData: change.oldData ?? null,
      newData: change.newData ?? null,
      status: "pending",
      description: change.description ?? null,
      createdAt: Date.now(),
      connectionId: target.connectionId,
      database: target.database,
    };
    if (change.schema !== undefined) entry.schema = change.schema;
    if (change.table !== undefined) entry.table = change.table;
    if (change.object !== undefined) entry.object = change.object;
    if (change.primaryKey !== undefined) entry.primaryKey = change.primaryKey;
    if (change.columns !== undefined) entry.columns = change.columns;
    if (change.rows !== undefined) entry.rows = change.rows;
    set((state) => ({ changesQueue: [...state.changesQueue, entry] }));
    return id;
  },

  addChanges: (changes) => {
    const ids = changes.map((change) => get().addChange(change));
    if (ids.length > 1) {
      const batch = ids[0]!;
      const members = new Set(ids);
      set((state) => ({ changesQueue: state.changesQueue.map((c) => (members.has(c.id) ? { ...c, batch } : c)) }));
    }
    return ids;
  },

  stageCellEdit: (schema, table, primaryKey, oldData, newData, description) => {
    const { changesQueue } = get();
    const openTarget = workspaceStore.getState().target;
    const column = firstMember(newData);
    const key = JSON.stringify(primaryKey);
    // A second edit of the same cell replaces the first while it waits, or mends it once refused.
    const existing = changesQueue.find(
      (c) =>
        c.type === "update" &&
        isUncommitted(c) &&
        sameTarget(c, openTarget) &&
        c.schema === schema &&
        c.table === table &&
        JSON.stringify(c.primaryKey) === key &&
        firstMember(c.newData) === column,
    );
    if (existing) {
      get().requeueChange(existing.id);
      get().updateChange(existing.id, description ? { newData, description } : { newData });
      return existing.id;
    }
    return get().addChange({
      type: "update",
      schema,
      table,
      primaryKey,
      oldData,
      newData,
      description: description ?? `Edit ${table}`,
    });
  },

  updateChange: (id, fields) =>
    set((state) => ({
      changesQueue: state.changesQueue.map((c) => (c.id === id ? { ...c, ...fields } : c)),
    })),

  removeChange: (id) => set((state) => ({ changesQueue: state.changesQueue.filter((c) => c.id !== id) })),

  clearChanges: () => set({ changesQueue: [] }),

  markChangeCommitted: (id) => get().updateChange(id, { status: "committed" }),

  markChangeFailed: (id, message) => get().updateChange(id, { status: "failed", error: message }),

  requeueChange: (id) =>
    set((state) => ({
      changesQueue: state.changesQueue.map((c) => {
        if (c.id !== id || c.status !== "failed") return c;
        const { error: _refusal, ...rest } = c;
        return { ...rest, status: "pending" };
      }),
    })),

  toggleChangesPanel: () => set((state) => ({ changesPanelExpanded: !state.changesPanelExpanded })),

  addDiffItems: (items, target) => {
    for (const item of items) {
      if (item.destructive || item.sync_sql.length === 0) continue;
      for (const sql of item.sync_sql) {
        get().addChange({
          type: "ddl",
          sql,
          description: `Schema diff: ${item.object_type} ${item.name} (${item.kind})`,
          object: item.name,
          ...(target ? { target } : {}),
        });
      }
    }
  },

  setCommitting: (committing) => set({ committing }),

  reset: () => {
    lastChangeNumber = 0;
    set({ ...INITIAL });
  },
}));

/** Whether the queue holds anything still to commit, refused entries included, on any connection. */
export const hasPendingChanges = () => changesStore.getState().changesQueue.some(isUncommitted);
