import * as api from "../api";
import { catalogStore } from "../stores/catalogStore";

/** Which opening of which database a cached table belongs to. */
export interface CacheScope {
  connectionId: string;
  database: string | null;
  /** The workspace's generation: a reconnect or switch starts the cache afresh, misses included. */
  generation?: number;
}

/** A column as the completion offers it. */
export interface NamedColumn {
  name: string;
}

const scopeKey = (scope: CacheScope) =>
  `${scope.connectionId}\u0000${scope.database ?? ""}\u0000${scope.generation ?? 0}`;

const engineOfConnection = (connectionId: string) =>
  catalogStore.getState().connections.find((c) => c.id === connectionId)?.db_type ?? "";

// The schema graph serves PostgreSQL and SQLite; MySQL and MariaDB answer a table at a time.
const perTable = (engine: string) => engine === "mysql" || engine === "mariadb";

/**
 * Columns of tables, kept per connection, database and generation (so that a same-named table
 * elsewhere never lends its columns). PostgreSQL and SQLite fill a whole schema from its graph,
 * MySQL and MariaDB one table from its column list. A table that is not found, or whose request
 * fails, is remembered as having no columns until the generation changes, so a dot typed again
 * asks nothing. Concurrent fills of one request share it. Only the scope asked about last is
 * kept: the columns of a database left behind go with the switch, and a fill that answers
 * after it lands in what was dropped.
 */
export class ColumnCache {
  private scope = "";
  private columns = new Map<string, NamedColumn[]>();
  /** Schemas whose whole graph is known: a table missing from it has no columns. */
  private schemas = new Set<string>();
  private readonly filling = new Map<string, Promise<void>>();

  constructor(private readonly engineOf: (connectionId: string) => string = engineOfConnection) {}

  private key(scope: CacheScope, schema: string, table: string) {
    return `${scopeKey(scope)}\u0000${schema}.${table}`;
  }

  /** Starts afresh when the scope is not the one asked about last. */
  private enter(scope: CacheScope) {
    const key = scopeKey(scope);
    if (key === this.scope) return;
    this.scope = key;
    this.columns = new Map();
    this.schemas = new Set();
  }

  get(scope: CacheScope, schema: string, table: string): NamedColumn[] | undefined {
    this.enter(scope);
    const known = this.columns.get(this.key(scope, schema, table));
    if (known) return known;
    return this.schemas.has(`${scopeKey(scope)}\u0000${schema}`) ? [] : undefined;
  }

  /** Loads what holds the table unless it is known; failures are kept quiet, and remembered. */
  fill(scope: CacheScope, schema: string, table: string): Promise<void> {
    if (this.get(scope, schema, table)) return Promise.resolve();
    const key = this.key(scope, schema, table);
    const schemaKey = `${scopeKey(scope)}\u0000${schema}`;
    const tableWise = perTable(this.engineOf(scope.connectionId));
    const request = tableWise ? key : schemaKey;
    const running = this.filling.get(request);
    if (running) return running;
    // The maps of this scope: after a switch the answer fills these, which nothing reads.
    const { columns: known, schemas } = this;
    const load = tableWise
      ? api.getTableColumns(scope.connectionId, schema, table).then(
          (columns) => void known.set(key, columns),
          () => void known.set(key, []),
        )
      : api.getSchemaGraph(scope.connectionId, schema).then(
          (graph) => {
            for (const node of graph.tables) known.set(this.key(scope, schema, node.name), node.columns);
          },
          () => {},
        );
    const done = load
      .then(() => {
        if (!tableWise) schemas.add(schemaKey);
      })
      .finally(() => this.filling.delete(request));
    this.filling.set(request, done);
    return done;
  }
}

/** The page's one cache. */
export const columnCache = new ColumnCache();
