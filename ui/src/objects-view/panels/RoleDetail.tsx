import { RolePrivilegesPanel } from "./RolePrivilegesPanel";
import type { ObjectItem } from "../../workspace/items";
import { Row, Section, text } from "./rows";

const ATTRIBUTES: readonly [string, string][] = [
  ["Can login", "can_login"],
  ["Superuser", "superuser"],
  ["Create databases", "create_db"],
  ["Create roles", "create_role"],
  ["Inherit privileges", "inherit"],
  ["Replication", "replication"],
  ["Bypass RLS", "bypass_rls"],
];

interface Membership {
  role: string;
  admin: boolean;
}

const memberships = (item: ObjectItem): Membership[] =>
  (Array.isArray(item.memberships) ? (item.memberships as Record<string, unknown>[]) : []).map((m) => ({
    role: text(m.role),
    admin: m.admin_option === true,
  }));

/** A role's attributes and memberships as listed, then what it holds and the grants editor. */
export function RoleDetail({ item, connectionId }: { item: ObjectItem; connectionId: string }) {
  const name = text(item.name);
  const groups = memberships(item);
  return (
    <>
      <Section title="Role" />
      <Row label="Name">{name}</Row>
      <Section title="Attributes" />
      {ATTRIBUTES.map(([label, key]) => (
        <Row key={key} label={label} tone={item[key] === true ? "success" : undefined}>
          {item[key] === true ? "Yes" : "No"}
        </Row>
      ))}
      <Row label="Connection limit">{text(item.connection_limit)}</Row>
      <Row label="Valid until">{item.valid_until == null ? "Never" : text(item.valid_until)}</Row>
      <Section title="Member of" aside={groups.length} />
      {groups.length === 0 ? (
        <p className="object-panel__note">Not a member of any role.</p>
      ) : (
        groups.map((group, i) => (
          <div key={i} className="object-panel__row">
            <span className="object-panel__label">Role</span>
            <span className="object-panel__value">
              {name} of {group.role}
              {group.admin && <span className="object-panel__mark">admin</span>}
            </span>
          </div>
        ))
      )}
      <RolePrivilegesPanel connectionId={connectionId} role={name} />
    </>
  );
}
