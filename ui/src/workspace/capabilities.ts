/** What a workspace may offer; each view and action asks for one of these. */
export const CAPABILITY_KEYS = [
  "explorer",
  "queries",
  "objects",
  "visualizer",
  "tools",
  "editing",
  "import",
  "ddl",
  "objectCrud",
  "maintenance",
  "roles",
  "tableManagement",
] as const;

export type Capability = (typeof CAPABILITY_KEYS)[number];
export type Capabilities = Readonly<Record<Capability, boolean>>;

// The capabilities each engine has; every key not listed is false.
const ENGINE_CAPABILITIES: Readonly<Record<string, readonly Capability[]>> = {
  postgresql: [
    "explorer",
    "queries",
    "objects",
    "visualizer",
    "tools",
    "editing",
    "import",
    "ddl",
    "objectCrud",
    "maintenance",
    "roles",
    "tableManagement",
  ],
  mysql: ["explorer", "queries", "editing", "import", "ddl", "tools"],
  mariadb: ["explorer", "queries", "editing", "import", "ddl", "tools"],
  sqlite: ["explorer", "queries", "visualizer", "editing", "import", "ddl", "tools", "tableManagement"],
  redis: [],
};

/** The capabilities of an engine by its db_type; an engine not known here has none. */
export function capabilitiesOf(dbType: string | null | undefined): Capabilities {
  const granted = (dbType !== null && dbType !== undefined && Object.hasOwn(ENGINE_CAPABILITIES, dbType)
    ? ENGINE_CAPABILITIES[dbType]
    : undefined) ?? [];
  return Object.fromEntries(CAPABILITY_KEYS.map((key) => [key, granted.includes(key)])) as Record<
    Capability,
    boolean
  >;
}

export type WorkspaceView = "db-viewer" | "queries" | "schema-visualizer" | "objects" | "tools";

export interface RailEntry {
  view: WorkspaceView;
  label: string;
  needs: Capability;
}

/**
 * The workspace views of the rail in order, each with the capability it needs.
 * Views whose screens do not exist yet are added here when they come.
 */
export const RAIL_VIEWS: readonly RailEntry[] = [
  { view: "db-viewer", label: "Explorer", needs: "explorer" },
  { view: "queries", label: "Queries", needs: "queries" },
  { view: "schema-visualizer", label: "Schema Visualizer", needs: "visualizer" },
  { view: "objects", label: "Objects", needs: "objects" },
  { view: "tools", label: "Tools", needs: "tools" },
];

/** The rail's views that the engine's capabilities allow. */
export function railViewsFor(capabilities: Capabilities): RailEntry[] {
  return RAIL_VIEWS.filter((entry) => capabilities[entry.needs]);
}
