import { CheckField, OperationField, SchemaField, TextField } from "../../forms/fields";
import { formEditor } from "./edit";
import type { KindFormProps } from "./types";

const OPERATIONS = [
  ["create", "Create"],
  ["alter", "Alter"],
  ["restart", "Restart"],
] as const;

export function SequenceForm(props: KindFormProps) {
  const { p, action, text, bool, set, act } = formEditor(props);
  const op = action.op;
  // Every other field survives a change of the operation.
  const switchOp = (next: string) => props.setParams({ ...p, action: { ...action, op: next } });
  return (
    <div className="object-form__fields">
      <SchemaField value={p.schema} onChange={(schema) => set({ schema })} />
      <OperationField value={op} options={OPERATIONS} onChange={switchOp} />
      <TextField label="Name" placeholder="Sequence name" value={p.name} onChange={(name) => set({ name })} />
      {op !== "restart" && (
        <>
          <TextField label="Increment" value={text("increment")} onChange={(increment) => act({ increment })} />
          <TextField label="Min value" value={text("min_value")} onChange={(min_value) => act({ min_value })} />
          <TextField label="Max value" value={text("max_value")} onChange={(max_value) => act({ max_value })} />
        </>
      )}
      {op === "create" && <TextField label="Start" value={text("start")} onChange={(start) => act({ start })} />}
      {op !== "restart" && <CheckField label="CYCLE" checked={bool("cycle")} onChange={(cycle) => act({ cycle })} />}
      {op === "restart" && <TextField label="Restart with" value={text("with")} onChange={(w) => act({ with: w })} />}
    </div>
  );
}
