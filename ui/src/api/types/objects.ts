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
export type DiffReport = Record<string, unknown>;

export type MaintenanceAction = "vacuum" | "analyze" | "reindex";
