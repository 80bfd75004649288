import { useEffect, useId, useRef, useState } from "react";
import * as api from "../../api";
import { errorText } from "../../shell/errorText";
import { ChoiceSelect } from "../../widgets/ChoiceSelect";
import { ChevronDownIcon } from "../../widgets/icons";
import { changesStore } from "../../stores/changesStore";
import {
  groupPrivileges,
  PRIVILEGE_CLASSES,
  privilegeDescription,
  privilegeRequest,
  qualifiedName,
  SHOWN_COLLAPSED,
  type HeldPrivilege,
  type PrivilegeClassName,
  type PrivilegeGroup,
} from "./privileges";
import "../../forms/objectForms.css";
import "./rolePrivileges.css";

function Group({ group, expanded, onToggle }: { group: PrivilegeGroup; expanded: boolean; onToggle: () => void }) {
  const hidden = group.entries.length - SHOWN_COLLAPSED;
  const shown = expanded || hidden <= 0 ? group.entries : group.entries.slice(0, SHOWN_COLLAPSED);
  return (
    <div className="role-privileges__group">
      <button
        type="button"
        className="role-privileges__group-head"
        aria-label={`Toggle ${group.label} privileges`}
        aria-expanded={expanded}
        onClick={onToggle}
      >
        <span>{group.label}</span>
        <span className="count-badge">{group.entries.length}</span>
        {hidden > 0 && (
          <ChevronDownIcon
            size="0.8rem"
            className={`role-privileges__chevron${expanded ? " role-privileges__chevron--open" : ""}`}
          />
        )}
      </button>
      <ul className={`role-privileges__entries${!expanded && hidden > 0 ? " role-privileges__entries--faded" : ""}`}>
        {shown.map((entry, i) => (
          <li key={i} className="role-privileges__entry">
            <span className="role-privileges__object">{qualifiedName(entry.schema, entry.name)}</span>
            <span className="role-privileges__held">{entry.privileges.join(", ")}</span>
          </li>
        ))}
      </ul>
      {!expanded && hidden > 0 && (
        <button type="button" className="link-button" onClick={onToggle}>
          Show {hidden} more
        </button>
      )}
    </div>
  );
}

/** The privileges a role holds, and one GRANT or REVOKE to stage for it. */
export function RolePrivilegesPanel({ connectionId, role }: { connectionId: string; role: string }) {
  // Stages answered after the role changed belong to the old role's fields: dropped.
  const shownRole = useRef(role);
  shownRole.current = role;
  const [entries, setEntries] = useState<HeldPrivilege[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  const [objectClass, setObjectClass] = useState<PrivilegeClassName>("table");
  const [schema, setSchema] = useState("");
  const [name, setName] = useState("");
  const [chosen, setChosen] = useState<string[]>([]);
  const [grantOption, setGrantOption] = useState(false);
  const ids = { cls: useId(), schema: useId(), name: useId() };

  useEffect(() => {
    let current = true;
    setLoading(true);
    setError(null);
    api.getRolePrivileges(connectionId, role).then(
      (found) => {
        if (!current) return;
        setEntries(found as unknown as HeldPrivilege[]);
        setLoading(false);
      },
      (reason: unknown) => {
        if (!current) return;
        setEntries([]);
        setError(errorText(reason));
        setLoading(false);
      },
    );
    return () => {
      current = false;
    };
  }, [connectionId, role]);

  const offered = PRIVILEGE_CLASSES.find((c) => c.value === objectClass)!.privileges;
  const blocked = chosen.length === 0 || name.trim() === "";
  const toggle = (objectClassName: string) => {
    const next = new Set(expanded);
    if (next.has(objectClassName)) next.delete(objectClassName);
    else next.add(objectClassName);
    setExpanded(next);
  };
  const stage = async (op: "grant" | "revoke") => {
    setError(null);
    try {
      const request = privilegeRequest(op, objectClass, schema, name, chosen, role, grantOption);
      const reply: string[] | string = await api.buildObjectDdl(connectionId, "role", request);
      if (shownRole.current !== role) return;
      const statements = typeof reply === "string" ? [reply] : reply;
      const description = privilegeDescription(op, chosen, objectClass, schema, name, role);
      const object = qualifiedName(schema, name);
      for (const sql of statements) changesStore.getState().addChange({ type: "ddl", sql, description, object });
      setChosen([]);
    } catch (reason) {
      if (shownRole.current === role) setError(errorText(reason));
    }
  };

  return (
    <section className="role-privileges" aria-label="Privileges">
      <h3 className="role-privileges__title">
        Current privileges <span className="count-badge">{entries.length}</span>
      </h3>
      {loading && <p className="object-form__muted">Loading...</p>}
      {!loading && entries.length === 0 && <p className="object-form__muted">No privileges found for this role.</p>}
      {groupPrivileges(entries).map((group) => (
        <Group key={group.objectClass} group={group} expanded={expanded.has(group.objectClass)} onToggle={() => toggle(group.objectClass)} />
      ))}
      <h3 className="role-privileges__title">Edit privileges</h3>
      <div className="role-privileges__edit">
        <label htmlFor={ids.cls}>Object class</label>
        <ChoiceSelect
          id={ids.cls}
          className="field field--input"
          value={objectClass}
          onChoose={(chosenClass) => {
            setObjectClass(chosenClass as PrivilegeClassName);
            setChosen([]);
          }}
        >
          {PRIVILEGE_CLASSES.map((c) => (
            <option key={c.value} value={c.value}>
              {c.label}
            </option>
          ))}
        </ChoiceSelect>
        <label htmlFor={ids.schema}>Schema</label>
        <input
          id={ids.schema}
          className="field field--input"
          placeholder="Schema"
          value={schema}
          onChange={(event) => setSchema(event.target.value)}
        />
        <label htmlFor={ids.name}>Object name</label>
        <input
          id={ids.name}
          className="field field--input"
          placeholder="Object name"
          value={name}
          onChange={(event) => setName(event.target.value)}
        />
        <span>Privileges</span>
        <div className="role-privileges__checks" role="group" aria-label="Privileges">
          {offered.map((privilege) => (
            <label key={privilege} className="object-form__check">
              <input
                type="checkbox"
                checked={chosen.includes(privilege)}
                onChange={() => setChosen(chosen.includes(privilege) ? chosen.filter((p) => p !== privilege) : [...chosen, privilege])}
              />
              <span>{privilege}</span>
            </label>
          ))}
        </div>
        <span>Grant option</span>
        <label className="object-form__check">
          <input type="checkbox" checked={grantOption} onChange={(event) => setGrantOption(event.target.checked)} />
          <span>WITH GRANT OPTION</span>
        </label>
      </div>
      <div className="role-privileges__buttons">
        <button type="button" className="btn btn--primary btn--small" disabled={blocked} onClick={() => void stage("grant")}>
          Grant
        </button>
        <button type="button" className="btn btn--small" disabled={blocked} onClick={() => void stage("revoke")}>
          Revoke
        </button>
      </div>
      {error !== null && (
        <p className="object-form__error" role="alert">
          {error}
        </p>
      )}
    </section>
  );
}
