// Records of the object tools; their fields are defined with those tools.
// What keeps a table from the column-reorder rebuild: ok exactly when reasons is empty.
export interface RebuildReadiness {
  ok: boolean;
  reasons: string[];
}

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
/** One property that differs; an absent value is the empty text, never null. */
export interface DiffDetailLine {
  label: string;
  /** The value in the target (the side that is changed). */
  old: string;
  /** The value in the source (the desired state). */
  new: string;
}

export type DiffKind = "added" | "removed" | "changed";

/** One difference between two schemas, with the statements that bring the target over. */
export interface DiffItem {
  object_type: string;
  /** Columns, constraints and indexes are named "table.name"; names are not unique. */
  name: string;
  kind: DiffKind;
  detail: DiffDetailLine[];
  /** Complete statements, in order; empty when none can be written (SQLite notes). */
  sync_sql: string[];
  /** Running the statements may lose data, or the difference cannot be brought over at all. */
  destructive: boolean;
}

/** Reply of `compare_schemas`. */
export interface DiffReport {
  items: DiffItem[];
  source_label: string;
  target_label: string;
  /** Either side was cut at the snapshot's object cap. */
  truncated: boolean;
  /** What the engine's snapshots hold and every kind of object they leave out. */
  scope: string;
}

export type MaintenanceAction = "vacuum" | "analyze" | "reindex";
