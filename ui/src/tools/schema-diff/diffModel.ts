import type { DiffItem } from "../../api/types";

/** MySQL and MariaDB compare with each other; every other engine only with itself. */
export function engineFamily(dbType: string | null | undefined): string {
  if (dbType === "mysql" || dbType === "mariadb") return "mysql";
  return dbType ?? "";
}

interface Candidate {
  id: string;
  db_type: string;
}

/** The saved connections a diff can take its source from: the open one's family, itself left out. */
export function candidateSources<C extends Candidate>(connections: readonly C[], openId: string): C[] {
  const open = connections.find((c) => c.id === openId);
  // A connection the catalog does not know is taken for PostgreSQL.
  const family = open ? engineFamily(open.db_type) : "postgresql";
  return connections.filter((c) => c.id !== openId && engineFamily(c.db_type) === family);
}

interface Side {
  connection: { name: string; db_type: string; database: string | null } | undefined;
  /** The database compared; the connection's saved one when left out. */
  database?: string | undefined;
  schema: string;
}

const sideText = ({ connection, database, schema }: Side) => {
  const db = database ?? (connection?.db_type === "sqlite" ? "main" : connection?.database);
  return [connection?.name ?? "?", db, schema].filter((part) => !!part).join(" · ");
};

/** The report's heading: each side's connection, database and schema, source first. */
export const sidesHeading = (source: Side, target: Side) => `${sideText(source)} → ${sideText(target)}`;

/** The source schema before the source's own list arrives. */
export function defaultSourceSchema(family: string): string {
  if (family === "mysql") return "";
  return family === "sqlite" ? "main" : "public";
}

/** Items whose statements may be staged: not destructive, with at least one statement. */
export const isSafe = (item: DiffItem) => !item.destructive && item.sync_sql.length > 0;

export const safeCount = (items: readonly DiffItem[]) => items.filter(isSafe).length;

/** What staging tells: how many changes, and where they wait to be committed. */
export const stagedText = (count: number) =>
  `Staged ${count} change${count === 1 ? "" : "s"}: review and commit them in the Changes queue, at the right of the Explorer's tab bar`;

export const stageLabel = (count: number) => `Stage ${count} safe item${count === 1 ? "" : "s"}`;

/** Every statement, destructive ones included, in item and statement order. */
export const allStatements = (items: readonly DiffItem[]) => items.flatMap((item) => item.sync_sql).join("\n");

/** Above this many items the report is one windowed list instead of groups. */
export const GROUPED_LIMIT = 200;

const pluralOf = (type: string) => (/(x|s|ch|sh)$/.test(type) ? `${type}es` : `${type}s`);

const GROUP_ORDER = ["enum", "domain", "sequence", "table", "column", "constraint", "index", "view"];

export interface DiffGroup {
  objectType: string;
  /** The type in the plural: "tables", "indexes". */
  heading: string;
  items: { item: DiffItem; index: number }[];
}

/**
 * The items by object type, in the fixed order of the types (one not known goes last), each
 * group in report order. Every item keeps its index in the report.
 */
export function groupItems(items: readonly DiffItem[]): DiffGroup[] {
  const groups = new Map<string, DiffGroup>();
  items.forEach((item, index) => {
    let group = groups.get(item.object_type);
    if (!group) {
      group = { objectType: item.object_type, heading: pluralOf(item.object_type), items: [] };
      groups.set(item.object_type, group);
    }
    group.items.push({ item, index });
  });
  const rank = (type: string) => {
    const at = GROUP_ORDER.indexOf(type);
    return at === -1 ? GROUP_ORDER.length : at;
  };
  return [...groups.values()].sort((a, b) => rank(a.objectType) - rank(b.objectType));
}
