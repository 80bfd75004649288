/** Cardinality of a foreign key, seen from the column that holds it. */
export type Cardinality = "N:M" | "1:1" | "0..1:0..1" | "1:N" | "0..N";

export interface GraphColumn {
  name: string;
  data_type: string;
  is_pk: boolean;
  is_fk: boolean;
  /** True for every primary-key column too. */
  is_unique: boolean;
  is_nullable: boolean;
  /** [referenced schema, table, column]; present exactly when is_fk is true. */
  fk_ref: [string, string, string] | null;
}

export interface TableNode {
  name: string;
  schema: string;
  /** "BASE TABLE" or "VIEW" (PostgreSQL), "TABLE" or "VIEW" (SQLite). */
  table_type: string;
  columns: GraphColumn[];
}

export interface Relationship {
  source_schema: string;
  source_table: string;
  source_column: string;
  /** The target may lie in another schema, with no node in the graph. */
  target_schema: string;
  target_table: string;
  target_column: string;
  cardinality: Cardinality;
}

export interface SchemaGraph {
  tables: TableNode[];
  relationships: Relationship[];
}
