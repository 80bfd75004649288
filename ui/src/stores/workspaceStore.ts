import { useEffect, useState } from "react";
import { create } from "zustand";
import * as api from "../api";
import type { ColumnInfo, EnumInfo, SchemaGraph, TableInfo, UncountedPage } from "../api/types";

/**
 * A live connection and database. A database switch reconnects under the same
 * connection identifier, so the identifier alone cannot tell where a request goes.
 */
export interface ChangeTarget {
  connectionId: string;
  database: string;
}

/** The connection and database open now, and which opening of them it is. */
export interface WorkspaceTarget extends ChangeTarget {
  /** Grows on every connect, switch and leave: a reply asked for under another one is stale. */
  generation: number;
}

export class NoOpenConnectionError extends Error {
  constructor() {
    super("No active connection");
  }
}

export const sameTarget = (a: ChangeTarget | null | undefined, b: ChangeTarget | null | undefined) =>
  !!a && !!b && a.connectionId === b.connectionId && a.database === b.database;

/** One text per connection and database, for keeping things under. */
export const targetKey = (target: ChangeTarget) => `${target.connectionId}\u0000${target.database}`;

export const tableKey = (schema: string, table: string) => `${schema}.${table}`;

/**
 * Lookups of one open target, each read once and shared: a table's columns, a schema's enum
 * types and the first rows of a referenced table. A failure is not kept, so the next use asks
 * again. The whole cache goes with its target.
 */
export class TargetLookups {
  private readonly known = new Map<string, Promise<unknown>>();

  constructor(readonly target: WorkspaceTarget) {}

  private once<T>(key: string, load: () => Promise<T>): Promise<T> {
    const known = this.known.get(key);
    if (known) return known as Promise<T>;
    const loading = load();
    this.known.set(key, loading);
    loading.catch(() => this.known.delete(key));
    return loading;
  }

  /** The table's columns from the served column command, without a row count. */
  columns(schema: string, table: string): Promise<ColumnInfo[]> {
    return this.once(`columns\u0000${tableKey(schema, table)}`, () =>
      api.getTableColumns(this.target.connectionId, schema, table),
    );
  }

  enums(schema: string): Promise<EnumInfo[]> {
    return this.once(`enums\u0000${schema}`, () => api.getEnums(this.target.connectionId, schema));
  }

  /**
   * Where a column's foreign key points, as the graph of the column's schema tells it:
   * [schema, table, column], or null when the graph names no key there. The graph carries the
   * referenced schema, which a table's column list leaves out; it is read once per schema.
   */
  async foreignKey(schema: string, table: string, column: string): Promise<[string, string, string] | null> {
    const graph = await this.once<SchemaGraph>(`graph\u0000${schema}`, () =>
      api.getSchemaGraph(this.target.connectionId, schema),
    );
    const node = graph.tables.find((t) => t.name === table && t.schema === schema);
    return node?.columns.find((c) => c.name === column)?.fk_ref ?? null;
  }

  /**
   * The first rows of a referenced table, for a foreign key's options, read once per table and
   * without counting the table's rows: only the rows are offered.
   */
  referencedRows(schema: string, table: string, rows: number): Promise<UncountedPage> {
    return this.once(`rows\u0000${tableKey(schema, table)}\u0000${rows}`, () =>
      api.getFirstRows(this.target.connectionId, schema, table, rows),
    );
  }
}

export interface WorkspaceState {
  target: WorkspaceTarget | null;
  /** The newest generation, kept while no target is open. */
  generation: number;
  /** The open target's lookups; null outside a workspace. */
  lookups: TargetLookups | null;

  databases: string[];
  schemas: string[];
  tables: TableInfo[];
  currentDatabase: string | null;
  currentSchema: string | null;
  schemaTreeLoading: boolean;
  /** Columns the explorer's rows have loaded, by "schema.table", for the open target. */
  columns: Readonly<Record<string, ColumnInfo[]>>;

  /** A connect or a database switch: the new target, a new generation, an empty cache. */
  open: (connectionId: string, database: string) => WorkspaceTarget;
  /** The workspace goes: no target, a new generation, the lists and the cache emptied. */
  leave: () => void;
  populate: (databases: string[], schemas: string[], tables: TableInfo[]) => void;
  /** Lists again databases, schemas and the tables of schema (the current one when left out). */
  refreshTree: (schema?: string | null) => Promise<void>;
  setCurrentDatabase: (database: string | null) => void;
  setCurrentSchema: (schema: string | null) => void;
  setSchemaTreeLoading: (loading: boolean) => void;
  /** The table's columns, read once per target and kept for the explorer; null on failure. */
  loadColumns: (schema: string, table: string) => Promise<ColumnInfo[] | null>;
}

const EMPTY_LISTS = {
  databases: [],
  schemas: [],
  tables: [],
  currentDatabase: null,
  currentSchema: null,
  schemaTreeLoading: false,
  columns: {},
} satisfies Partial<WorkspaceState>;

// The schema last shown on each connection and database, kept while the program runs: opened
// again, the workspace comes back on it.
const chosenSchemas = new Map<string, string>();

/** The schema last shown on this connection and database, when it is still listed. */
export function lastShownSchema(target: ChangeTarget, schemas: readonly string[]): string | null {
  const known = chosenSchemas.get(targetKey(target));
  return known !== undefined && schemas.includes(known) ? known : null;
}

/** Every remembered schema forgotten, as at page load. */
export const forgetShownSchemas = () => chosenSchemas.clear();

export const workspaceStore = create<WorkspaceState>()((set, get) => ({
  ...EMPTY_LISTS,
  target: null,
  generation: 0,
  lookups: null,

  open: (connectionId, database) => {
    const target = { connectionId, database, generation: get().generation + 1 };
    set({ target, generation: target.generation, lookups: new TargetLookups(target), columns: {} });
    return target;
  },
  leave: () => set({ ...EMPTY_LISTS, target: null, generation: get().generation + 1, lookups: null }),

  populate: (databases, schemas, tables) => set({ databases, schemas, tables }),
  refreshTree: async (schema) => {
    const target = get().target;
    if (!target) return;
    const wanted = schema ?? get().currentSchema;
    // A connection answers on several sessions, so a long list asked for first can come back
    // after a short one chosen since: only the newest refresh lands.
    const lands = treeRefreshes.send();
    try {
      const [databases, schemas, tables] = await Promise.all([
        api.getDatabases(target.connectionId),
        api.getSchemas(target.connectionId),
        api.getTables(target.connectionId, wanted ?? undefined),
      ]);
      if (lands() && whenCurrent(ALWAYS, target.generation)) get().populate(databases, schemas, tables);
    } catch {
      // A failed refresh leaves the lists as they were, without a word.
    }
  },
  setCurrentDatabase: (database) => set({ currentDatabase: database }),
  setCurrentSchema: (schema) => {
    const target = get().target;
    if (target && schema !== null) chosenSchemas.set(targetKey(target), schema);
    set({ currentSchema: schema });
  },
  setSchemaTreeLoading: (loading) => set({ schemaTreeLoading: loading }),
  loadColumns: async (schema, table) => {
    const { lookups, columns } = get();
    const key = tableKey(schema, table);
    const known = columns[key];
    if (known) return known;
    if (!lookups) return null;
    try {
      const loaded = await lookups.columns(schema, table);
      if (!whenCurrent(ALWAYS, lookups.target.generation)) return null;
      set((state) => ({ columns: { ...state.columns, [key]: loaded } }));
      return loaded;
    } catch {
      return null;
    }
  },
}));

/** What a reply lands in; it says whether it still wants the reply it asked for. */
export interface ReplyOwner {
  wants(): boolean;
}

/** An owner that wants every reply of its generation (the workspace's own lists). */
export const ALWAYS: ReplyOwner = { wants: () => true };

/**
 * Whether a reply may land: the workspace is still at the generation the request was sent in
 * (no connect, switch or leave since), and its owner still wants it. Every asynchronous reply
 * of the workspace is checked here before it touches a store.
 */
export function whenCurrent(owner: ReplyOwner, generation: number): boolean {
  return workspaceStore.getState().generation === generation && owner.wants();
}

/**
 * A place where only the reply to the newest request lands (the diagram, a history list, the
 * export dialog's job, a form's preview, a list of objects): each request takes the next turn,
 * and an older turn's reply is stale.
 */
export class NewestReply {
  private turn = 0;

  /** A new request: the owner its reply is checked with. */
  ask(): ReplyOwner {
    const mine = ++this.turn;
    return { wants: () => this.turn === mine };
  }

  /**
   * A new request sent now: whether its reply may land, checked as every reply is (whenCurrent):
   * it is still the newest, the workspace is in the generation it was sent in, and `also` wants it.
   */
  send(also: ReplyOwner = ALWAYS): () => boolean {
    const newest = this.ask();
    const generation = currentGeneration();
    return () => whenCurrent({ wants: () => newest.wants() && also.wants() }, generation);
  }

  /** Nothing asked so far may land any more. */
  drop(): void {
    this.turn += 1;
  }
}

/** The explorer's lists: a refresh lands only if no other was asked for since. */
const treeRefreshes = new NewestReply();

/** The generation of the workspace now. */
export const currentGeneration = () => workspaceStore.getState().generation;

/** A component's place for the newest reply: nothing it asked lands once it has gone. */
export function useNewestReply(): NewestReply {
  const [replies] = useState(() => new NewestReply());
  useEffect(() => () => replies.drop(), [replies]);
  return replies;
}
