// Records of the object tools; their fields are defined with those tools.
// What keeps a table from the column-reorder rebuild: ok exactly when reasons is empty.
export interface RebuildReadiness {
  ok: boolean;
  reasons: string[];
}
export type DependencyInfo = Record<string, unknown>;
export type ObjectSearchHit = Record<string, unknown>;
export type RoleInfo = Record<string, unknown>;
export type PrivilegeEntry = Record<string, unknown>;
export type TablespaceInfo = Record<string, unknown>;
export type MaintenanceResult = Record<string, unknown>;

export type MaintenanceAction = "vacuum" | "analyze" | "reindex";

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
}
