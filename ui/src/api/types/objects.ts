// Records of the object tools; their fields are defined with those tools.
export type RebuildReadiness = Record<string, unknown>;

/** One catalog entry that depends on an object, or one relation of a schema. */
export interface DependencyInfo {
  /** "n" (normal) or "a" (automatic); always "n" for a schema's relations. */
  deptype: string;
  /** The catalog of the dependent ("pg_class", "pg_proc", …), or "pg_class: {relkind}" for a schema's relations. */
  class: string;
  /** "" for dependents of catalogs without names of their own (a column default). */
  name: string;
}

export interface ObjectSearchHit {
  name: string;
  schema: string;
  /** "TABLE", "VIEW", "MATERIALIZED VIEW", "FUNCTION", "PROCEDURE", "TRIGGER", "SEQUENCE", "ENUM", "EXTENSION", "INDEX" or "CONSTRAINT". */
  object_type: string;
}

/** A role this role is a member of; the names are plain role names. */
export interface RoleMembership {
  role: string;
  member: string;
  grantor: string;
  admin_option: boolean;
}

export interface RoleInfo {
  name: string;
  superuser: boolean;
  inherit: boolean;
  create_db: boolean;
  create_role: boolean;
  can_login: boolean;
  replication: boolean;
  bypass_rls: boolean;
  /** -1 for no limit. */
  connection_limit: number;
  /** The server's text of the expiry, null for none. */
  valid_until: string | null;
  memberships: RoleMembership[];
}

export type PrivilegeClass = "table" | "sequence" | "routine" | "schema" | "database";

export interface PrivilegeEntry {
  object_class: PrivilegeClass;
  /** null for schemas and databases. */
  schema: string | null;
  name: string;
  privileges: string[];
  /** At least one of the privileges is held with grant option. */
  grantable: boolean;
}

export interface TablespaceInfo {
  name: string;
}

export interface MaintenanceResult {
  duration_ms: number;
  message: string;
}
export type DiffReport = Record<string, unknown>;

export type MaintenanceAction = "vacuum" | "analyze" | "reindex";
