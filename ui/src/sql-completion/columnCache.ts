import * as api from "../api";
import type { GraphColumn } from "../api/types";

/** Which open database a cached table belongs to. */
export interface CacheScope {
  connectionId: string;
  database: string | null;
}

const scopeKey = (scope: CacheScope) => `${scope.connectionId}\u0000${scope.database ?? ""}`;

/**
 * Columns of whole schemas, kept per connection and database (so that a same-named table
 * elsewhere never lends its columns) and never emptied while the page lives. Concurrent fills
 * of one schema share one request: commands on a connection run one at a time anyway.
 */
export class ColumnCache {
  private readonly columns = new Map<string, GraphColumn[]>();
  private readonly filling = new Map<string, Promise<void>>();

  private key(scope: CacheScope, schema: string, table: string) {
    return `${scopeKey(scope)}\u0000${schema}.${table}`;
  }

  get(scope: CacheScope, schema: string, table: string): GraphColumn[] | undefined {
    return this.columns.get(this.key(scope, schema, table));
  }

  /** Loads the schema's graph unless the table is cached; failures are kept quiet. */
  fill(scope: CacheScope, schema: string, table: string): Promise<void> {
    if (this.columns.has(this.key(scope, schema, table))) return Promise.resolve();
    const request = `${scopeKey(scope)}\u0000${schema}`;
    const running = this.filling.get(request);
    if (running) return running;
    const done = api
      .getSchemaGraph(scope.connectionId, schema)
      .then((graph) => {
        for (const node of graph.tables) this.columns.set(this.key(scope, schema, node.name), node.columns);
      })
      .catch(() => {})
      .finally(() => this.filling.delete(request));
    this.filling.set(request, done);
    return done;
  }
}

/** The page's one cache. */
export const columnCache = new ColumnCache();
