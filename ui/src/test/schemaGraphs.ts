import type { GraphColumn, Relationship, SchemaGraph, TableNode } from "../api/types";

// Small schema graphs as the backend sends them, for the diagram's tests and benchmark.
export function column(name: string, fields: Partial<GraphColumn> = {}): GraphColumn {
  return {
    name,
    data_type: "integer",
    is_pk: false,
    is_fk: false,
    is_unique: false,
    is_nullable: false,
    fk_ref: null,
    ...fields,
  };
}

export const pk = (name = "id") => column(name, { is_pk: true, is_unique: true });
export const fk = (name: string, schema: string, table: string, target = "id", fields: Partial<GraphColumn> = {}) =>
  column(name, { is_fk: true, fk_ref: [schema, table, target], ...fields });

export function tableNode(name: string, columns: GraphColumn[], schema = "public"): TableNode {
  return { name, schema, table_type: "BASE TABLE", columns };
}

/** The relationships that the tables' foreign keys imply, each with the given label. */
export function graphOf(tables: TableNode[], label: (table: TableNode) => string = () => "1:N"): SchemaGraph {
  const relationships: Relationship[] = [];
  for (const table of tables) {
    for (const c of table.columns) {
      if (!c.fk_ref) continue;
      relationships.push({
        source_schema: table.schema,
        source_table: table.name,
        source_column: c.name,
        target_schema: c.fk_ref[0],
        target_table: c.fk_ref[1],
        target_column: c.fk_ref[2],
        cardinality: label(table) as Relationship["cardinality"],
      });
    }
  }
  return { tables, relationships };
}

/** A schema of n tables where table i references about 1.5 earlier ones on average. */
export function generatedSchema(n: number, schema = "public"): SchemaGraph {
  const tables: TableNode[] = [];
  let seed = 7;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  for (let i = 0; i < n; i++) {
    const columns = [pk(), column("name", { data_type: "text" })];
    const keys = i === 0 ? 0 : next() < 0.5 ? 1 : 2;
    for (let k = 0; k < keys; k++) {
      const target = Math.floor(next() * i);
      columns.push(fk(`ref_${k}`, schema, `t${target}`));
    }
    tables.push(tableNode(`t${i}`, columns, schema));
  }
  return graphOf(tables);
}
