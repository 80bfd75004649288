// Records of the object tools; their fields are defined with those tools.
export type RebuildReadiness = Record<string, unknown>;
export type DependencyInfo = Record<string, unknown>;
export type ObjectSearchHit = Record<string, unknown>;
export type RoleInfo = Record<string, unknown>;
export type PrivilegeEntry = Record<string, unknown>;
export type TablespaceInfo = Record<string, unknown>;
export type MaintenanceResult = Record<string, unknown>;
export type DiffReport = Record<string, unknown>;

export type MaintenanceAction = "vacuum" | "analyze" | "reindex";
