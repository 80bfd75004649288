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
 * What tells apart objects whose names repeat: an overloaded routine by its input types (as
 * `FunctionInfo.argument_types` lists them), a trigger or a constraint by its table. Without
 * them the first match of the name is taken.
 */
export interface ObjectLocator {
  argumentTypes?: string[];
  table?: string;
}

export const getObjectDdl = (
  connectionId: string,
  schema: string,
  objectType: string,
  name: string,
  locator: ObjectLocator = {},
) => invoke<string>("get_object_ddl", { connectionId, schema, objectType, name, ...locator });

export const getObjectDependencies = (
  connectionId: string,
  schema: string,
  objectType: string,
  name: string,
  locator: ObjectLocator = {},
) =>
  invoke<DependencyInfo[]>("get_object_dependencies", {
    connectionId,
    schema,
    objectType,
    name,
    ...locator,
  });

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
