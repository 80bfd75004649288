import { useState } from "react";
import * as api from "../../api";
import { dbTypeOf } from "../../stores/catalogStore";
import { errorText } from "../../shell/errorText";
import { CheckField, FormRow, TextField } from "../../forms/fields";
import { previewText, stageStatements } from "../../forms/staging";
import { SqlPreview, ViewSwitch } from "../../forms/SqlPreview";
import { usePreview } from "../../forms/usePreview";
import { useOptionList } from "../../forms/useOptionList";
import { useTouched } from "../../forms/useTouched";
import { formErrorText } from "../formError";
import { formEditor } from "./edit";
import type { KindFormProps } from "./types";

const OPTIONS = [
  ["LOGIN", "login"],
  ["SUPERUSER", "superuser"],
  ["CREATEDB", "createdb"],
  ["CREATEROLE", "createrole"],
  ["INHERIT", "inherit"],
  ["REPLICATION", "replication"],
  ["BYPASSRLS", "bypassrls"],
] as const;

/** The connection limit as typed: an emptied field means no limit. */
export const connectionLimit = (typed: string) => {
  const trimmed = typed.trim();
  if (trimmed === "") return -1;
  const n = Number(trimmed);
  return Number.isInteger(n) ? n : -1;
};

/** A membership ticked or unticked; unticking also drops its ADMIN choice. */
export function toggleMember(members: readonly string[], admins: readonly string[], role: string) {
  return members.includes(role)
    ? { members: members.filter((m) => m !== role), admin_members: admins.filter((m) => m !== role) }
    : { members: [...members, role], admin_members: [...admins] };
}

/** The role form: its own header, preview and "Stage", which leaves the tab open. */
export function RoleForm(props: KindFormProps) {
  const { p, list, bool, set, act } = formEditor(props);
  const { tab } = props;
  const { connectionId } = tab.target;
  const mode = tab.form.mode;
  const [view, setView] = useState<"visual" | "sql">("visual");
  const [staging, setStaging] = useState(false);
  const [stageError, setStageError] = useState<string | null>(null);
  const preview = usePreview(() => api.buildObjectDdl(connectionId, "role", p).then(previewText), p);
  const roles = useOptionList(() => api.getRoles(connectionId), [connectionId]);
  const others = roles.map((r) => (r as { name: string }).name).filter((name) => name !== p.name);
  const members = list("members");
  const admins = list("admin_members");
  const limit = p.action.connection_limit;
  const [limitText, setLimitText] = useState(typeof limit === "number" && limit !== -1 ? String(limit) : "");

  const stage = async () => {
    setStaging(true);
    setStageError(null);
    try {
      const statements = await api.buildObjectDdl(connectionId, "role", p);
      stageStatements(statements, `${mode === "edit" ? "Edit" : "Create"} role ${p.name}`, tab.target, { object: p.name });
    } catch (reason) {
      setStageError(errorText(reason));
    } finally {
      setStaging(false);
    }
  };
  const touched = useTouched(tab.form.params);
  const error = formErrorText(preview.error, "role", p, touched) ?? formErrorText(stageError, "role", p, true);

  return (
    <div className="object-form__role">
      <div className="object-form__subheader">
        <h3 className="object-form__heading">{`${mode} role`}</h3>
        <ViewSwitch view={view} onChange={setView} />
        <button
          type="button"
          className="btn btn--primary btn--small"
          disabled={preview.error !== null || staging || p.name.trim() === ""}
          onClick={() => void stage()}
        >
          Stage
        </button>
      </div>
      {view === "sql" ? (
        <SqlPreview text={preview.text} engine={dbTypeOf(connectionId)} />
      ) : (
        <div className="object-form__fields">
          <TextField label="Name" placeholder="Role name" value={p.name} onChange={(name) => set({ name })} />
          <FormRow label="Options">
            <div className="object-form__checks">
              {OPTIONS.map(([label, key]) => (
                <CheckField key={key} label={label} checked={bool(key)} onChange={(on) => act({ [key]: on })} />
              ))}
            </div>
          </FormRow>
          <TextField
            label="Connection limit"
            type="number"
            placeholder="-1 for unlimited"
            value={limitText}
            onChange={(typed) => {
              setLimitText(typed);
              act({ connection_limit: connectionLimit(typed) });
            }}
          />
          <TextField
            label="Valid until"
            type="datetime-local"
            value={typeof p.action.valid_until === "string" ? p.action.valid_until : ""}
            onChange={(valid_until) => act({ valid_until })}
          />
          <TextField
            label="Password"
            type="password"
            placeholder={mode === "edit" ? "leave blank to keep current password" : "Password"}
            value={typeof p.action.password === "string" ? p.action.password : ""}
            onChange={(password) => act({ password })}
          />
          <FormRow label="Member of">
            <div className="object-form__checks">
              {others.length === 0 && <span className="object-form__muted">No other roles available.</span>}
              {others.map((role) => (
                <div key={role} className="object-form__member">
                  <CheckField label={role} checked={members.includes(role)} onChange={() => act(toggleMember(members, admins, role))} />
                  {members.includes(role) && (
                    <CheckField
                      label="ADMIN"
                      checked={admins.includes(role)}
                      onChange={(on) => act({ admin_members: on ? [...admins, role] : admins.filter((a) => a !== role) })}
                    />
                  )}
                </div>
              ))}
            </div>
          </FormRow>
        </div>
      )}
      {error !== null && (
        <p className="object-form__error" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}
