import { invoke } from "../shell/invoke";
import type {
  DependencyInfo,
  ExtensionInfo,
  ObjectSearchHit,
  PrivilegeEntry,
  RoleInfo,
  TablespaceInfo,
} from "./types";

/**
 * What singles out one object among those of its name: a routine's input argument types, the
 * table of a trigger or constraint.
 */
export interface ObjectLookupKeys {
  argumentTypes?: string[];
  table?: string;
}

/** The lookup keys a listed item carries for its kind. */
export function objectLookupKeys(kind: string, item: Readonly<Record<string, unknown>>): ObjectLookupKeys {
  if (kind === "function" || kind === "procedure") {
    return Array.isArray(item.argument_types) ? { argumentTypes: item.argument_types.map(String) } : {};
  }
  if (kind === "trigger" && typeof item.table_name === "string") return { table: item.table_name };
  if (kind === "constraint" && typeof item.table === "string") return { table: item.table };
  return {};
}

export const getObjectDdl = (
  connectionId: string,
  schema: string,
  objectType: string,
  name: string,
  keys: ObjectLookupKeys = {},
) => invoke<string>("get_object_ddl", { connectionId, schema, objectType, name, ...keys });

export const getObjectDependencies = (
  connectionId: string,
  schema: string,
  objectType: string,
  name: string,
  keys: ObjectLookupKeys = {},
) => invoke<DependencyInfo[]>("get_object_dependencies", { connectionId, schema, objectType, name, ...keys });

/** At most 100 hits. */
export const searchObjects = (connectionId: string, schema: string, query: string) =>
  invoke<ObjectSearchHit[]>("search_objects", { connectionId, schema, query });

export const getRoles = (connectionId: string) => invoke<RoleInfo[]>("get_roles", { connectionId });

export const getRolePrivileges = (connectionId: string, role: string) =>
  invoke<PrivilegeEntry[]>("get_role_privileges", { connectionId, role });

export const getTablespaces = (connectionId: string) =>
  invoke<TablespaceInfo[]>("get_tablespaces", { connectionId });

/** The extensions the server offers, installed or not. */
export const getAvailableExtensions = (connectionId: string) =>
  invoke<ExtensionInfo[]>("get_available_extensions", { connectionId });

export const createSchema = (connectionId: string, name: string) =>
  invoke<null>("create_schema", { connectionId, name });

export const renameSchema = (connectionId: string, oldName: string, newName: string) =>
  invoke<null>("rename_schema", { connectionId, oldName, newName });

export const dropSchema = (connectionId: string, name: string, cascade: boolean) =>
  invoke<null>("drop_schema", { connectionId, name, cascade });
