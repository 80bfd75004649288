/** The object classes privileges are held on, with their labels and the privileges offered. */
export const PRIVILEGE_CLASSES = [
  { value: "table", label: "Table", privileges: ["SELECT", "INSERT", "UPDATE", "TRUNCATE", "REFERENCES", "TRIGGER"] },
  { value: "sequence", label: "Sequence", privileges: ["USAGE", "SELECT", "UPDATE"] },
  { value: "routine", label: "Routine", privileges: ["EXECUTE"] },
  { value: "schema", label: "Schema", privileges: ["USAGE", "CREATE"] },
  { value: "database", label: "Database", privileges: ["CONNECT", "CREATE", "TEMP"] },
] as const;

export type PrivilegeClassName = (typeof PRIVILEGE_CLASSES)[number]["value"];

/** What the panel reads of a privilege entry. */
export interface HeldPrivilege {
  object_class: string;
  schema: string | null;
  name: string;
  privileges: string[];
}

export interface PrivilegeGroup {
  objectClass: string;
  label: string;
  entries: HeldPrivilege[];
}

/** How many entries a collapsed group shows. */
export const SHOWN_COLLAPSED = 5;

export const classLabel = (objectClass: string) =>
  PRIVILEGE_CLASSES.find((c) => c.value === objectClass)?.label ?? objectClass;

/** Entries grouped by class, the groups in the order of their first entry. */
export function groupPrivileges(entries: readonly HeldPrivilege[]): PrivilegeGroup[] {
  const groups = new Map<string, PrivilegeGroup>();
  for (const entry of entries) {
    let group = groups.get(entry.object_class);
    if (!group) {
      group = { objectClass: entry.object_class, label: classLabel(entry.object_class), entries: [] };
      groups.set(entry.object_class, group);
    }
    group.entries.push(entry);
  }
  return [...groups.values()];
}

/** "schema.name", or the name alone without a schema. */
export const qualifiedName = (schema: string | null | undefined, name: string) => (schema ? `${schema}.${name}` : name);

/** "GRANT SELECT,INSERT on table public.t to r" (a revoke is worded "to" as well). */
export function privilegeDescription(
  op: "grant" | "revoke",
  privileges: readonly string[],
  objectClass: string,
  schema: string,
  name: string,
  role: string,
): string {
  return `${op.toUpperCase()} ${privileges.join(",")} on ${objectClass} ${qualifiedName(schema, name)} to ${role}`;
}

/** The request of a grant or revoke for the role. */
export function privilegeRequest(
  op: "grant" | "revoke",
  objectClass: string,
  schema: string,
  name: string,
  privileges: readonly string[],
  role: string,
  grantOption: boolean,
) {
  return {
    schema: "",
    name: "",
    action: {
      op,
      object_class: objectClass,
      object_schema: schema === "" ? null : schema,
      object_name: name,
      privileges: [...privileges],
      grantee: role,
      grant_option: grantOption,
    },
  };
}
