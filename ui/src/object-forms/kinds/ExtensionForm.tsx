import * as api from "../../api";
import { FormRow, OperationField, OptionalTextField, SchemaField, TextField } from "../../forms/fields";
import { useOptionList } from "../../forms/useOptionList";
import { formEditor } from "./edit";
import type { KindFormProps } from "./types";

const OPERATIONS = [
  ["create", "Install"],
  ["set_schema", "Set schema"],
] as const;

interface Available {
  name: string;
  version?: string | null;
}

export function ExtensionForm(props: KindFormProps) {
  const { p, action, text, optional, set, act, switchOp } = formEditor(props);
  const { connectionId } = props.tab.target;
  const available = useOptionList<Available>(
    () => api.getAvailableExtensions(connectionId) as unknown as Promise<Available[]>,
    [connectionId],
  );
  const install = action.op === "create";
  return (
    <div className="object-form__fields">
      <SchemaField value={p.schema} onChange={(schema) => set({ schema })} />
      <OperationField value={action.op} options={OPERATIONS} onChange={(op) => switchOp(op)} />
      {install && (
        <>
          <TextField label="Extension" placeholder="Extension name" value={p.name} onChange={(name) => set({ name })} />
          {available.length > 0 && (
            <FormRow label="Available">
              <div className="object-form__toggles">
                {available.map((entry) => (
                  <button
                    key={entry.name}
                    type="button"
                    className={`btn btn--small${entry.name === p.name ? " btn--selection" : ""}`}
                    aria-pressed={entry.name === p.name}
                    onClick={() =>
                      props.setParams({ ...p, name: entry.name, action: { op: "create", version: entry.version ?? null } })
                    }
                  >
                    {entry.version ? `${entry.name} (${entry.version})` : entry.name}
                  </button>
                ))}
              </div>
            </FormRow>
          )}
          <OptionalTextField label="Version" placeholder="Version (optional)" value={optional("version")} onChange={(version) => act({ version })} />
        </>
      )}
      {action.op === "set_schema" && (
        <TextField label="New schema" value={text("new_schema")} onChange={(new_schema) => act({ new_schema })} />
      )}
    </div>
  );
}
