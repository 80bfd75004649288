import * as api from "../../api";
import type { FunctionInfo } from "../../api/types";
import { ListTextField, OperationField, OptionalTextField, SchemaField, SelectField, TextField, ToggleList } from "../../forms/fields";
import { useOptionList } from "../../forms/useOptionList";
import { formEditor } from "./edit";
import type { KindFormProps } from "./types";

const OPERATIONS = [
  ["create", "Create"],
  ["enable", "Enable"],
  ["disable", "Disable"],
] as const;
const TIMINGS = ["BEFORE", "AFTER", "INSTEAD OF"].map((t) => [t, t] as const);
const EVENTS = ["INSERT", "UPDATE", "DELETE", "TRUNCATE"];
const ORIENTATIONS = [
  ["ROW", "FOR EACH ROW"],
  ["STATEMENT", "FOR EACH STATEMENT"],
] as const;

export function TriggerForm(props: KindFormProps) {
  const { p, action, text, optional, list, set, act, switchOp } = formEditor(props);
  const { connectionId } = props.tab.target;
  const functions = useOptionList<FunctionInfo>(
    () => api.getFunctions(connectionId, p.schema || undefined).then((all) => all.filter((f) => f.return_type === "trigger")),
    [connectionId, p.schema],
  );
  const create = action.op === "create";
  const chosen = functions.find((f) => f.name === text("function_name") && f.schema === text("function_schema"));
  return (
    <div className="object-form__fields">
      <SchemaField value={p.schema} onChange={(schema) => set({ schema })} />
      <OperationField value={action.op} options={OPERATIONS} onChange={(op) => switchOp(op)} />
      <TextField label="Name" placeholder="Trigger name" value={p.name} onChange={(name) => set({ name })} />
      <TextField label="Table" value={text("table")} onChange={(table) => act({ table })} />
      {create && (
        <>
          <SelectField label="Timing" value={text("timing")} options={TIMINGS} onChange={(timing) => act({ timing })} />
          <ToggleList label="Events" options={EVENTS} chosen={list("events")} onChange={(events) => act({ events })} />
          <SelectField label="Orientation" value={text("orientation")} options={ORIENTATIONS} onChange={(orientation) => act({ orientation })} />
          <SelectField
            label="Function"
            value={chosen ? `${chosen.schema}.${chosen.name}` : ""}
            options={[["", "(trigger function)"], ...functions.map((f) => [`${f.schema}.${f.name}`, f.name] as const)]}
            onChange={(value) => {
              const f = functions.find((fn) => `${fn.schema}.${fn.name}` === value);
              act({ function_name: f?.name ?? "", function_schema: f?.schema || p.schema });
            }}
          />
          <ListTextField
            label="Function args"
            placeholder="Function args (comma-separated)"
            value={list("function_args")}
            onChange={(function_args) => act({ function_args })}
          />
          <OptionalTextField label="When" placeholder="WHEN (optional)" value={optional("when")} onChange={(when) => act({ when })} />
        </>
      )}
    </div>
  );
}
