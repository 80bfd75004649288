import { invoke } from "../shell/invoke";
import type { RebuildReadiness } from "./types";

/** The DDL statements for one object change request; nothing is executed. */
export const buildObjectDdl = (connectionId: string, kind: string, params: unknown) =>
  invoke<string[]>("build_object_ddl", { connectionId, kind, params });

/** The column-reorder rebuild script; nothing is executed. */
export const buildRebuildScript = (
  connectionId: string,
  schema: string,
  table: string,
  newColumns: unknown,
) => invoke<string>("build_rebuild_script", { connectionId, schema, table, newColumns });

export const getTableRebuildReadiness = (connectionId: string, schema: string, table: string) =>
  invoke<RebuildReadiness>("get_table_rebuild_readiness", { connectionId, schema, table });
