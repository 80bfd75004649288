import { invoke } from "../shell/invoke";
import type {
  ColumnInfo,
  ConstraintInfo,
  EnumInfo,
  ExtensionInfo,
  FunctionInfo,
  HypertableListResponse,
  IndexInfo,
  SchemaGraph,
  SequenceInfo,
  TableInfo,
  TriggerInfo,
} from "./types";

export const getDatabases = (connectionId: string) =>
  invoke<string[]>("get_databases", { connectionId });

export const getSchemas = (connectionId: string) =>
  invoke<string[]>("get_schemas", { connectionId });

export const getTables = (connectionId: string, schema?: string | null) =>
  invoke<TableInfo[]>("get_tables", { connectionId, schema });

export const getTableColumns = (connectionId: string, schema: string, table: string) =>
  invoke<ColumnInfo[]>("get_table_columns", { connectionId, schema, table });

export const getIndexes = (connectionId: string, schema?: string | null) =>
  invoke<IndexInfo[]>("get_indexes", { connectionId, schema });

export const getConstraints = (connectionId: string, schema?: string | null) =>
  invoke<ConstraintInfo[]>("get_constraints", { connectionId, schema });

export const getTriggers = (connectionId: string, schema?: string | null) =>
  invoke<TriggerInfo[]>("get_triggers", { connectionId, schema });

export const getFunctions = (connectionId: string, schema?: string | null) =>
  invoke<FunctionInfo[]>("get_functions", { connectionId, schema });

export const getSequences = (connectionId: string, schema?: string | null) =>
  invoke<SequenceInfo[]>("get_sequences", { connectionId, schema });

export const getEnums = (connectionId: string, schema?: string | null) =>
  invoke<EnumInfo[]>("get_enums", { connectionId, schema });

export const getExtensions = (connectionId: string) =>
  invoke<ExtensionInfo[]>("get_extensions", { connectionId });

export const getHypertables = (connectionId: string, schema?: string | null) =>
  invoke<HypertableListResponse>("get_hypertables", { connectionId, schema });

export const getTableDdl = (connectionId: string, schema: string, table: string) =>
  invoke<string>("get_table_ddl", { connectionId, schema, table });

/**
 * The schema's graph; with `page`, only its tables named after `after` (from the first when
 * null), at most `limit` of them, in the graph's own order.
 */
export const getSchemaGraph = (
  connectionId: string,
  schema?: string | null,
  page?: { after: string | null; limit: number },
) => invoke<SchemaGraph>("get_schema_graph", { connectionId, schema, after: page?.after ?? undefined, limit: page?.limit });
