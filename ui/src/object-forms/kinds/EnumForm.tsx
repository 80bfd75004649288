import { CheckField, FormRow, OperationField, OptionalTextField, SchemaField, TextField } from "../../forms/fields";
import { formEditor } from "./edit";
import type { KindFormProps } from "./types";

const OPERATIONS = [
  ["create", "Create"],
  ["rename_type", "Rename type"],
  ["add_value", "Add value"],
  ["rename_value", "Rename value"],
] as const;

const NO_DROP_VALUE =
  "PostgreSQL has no ALTER TYPE … DROP VALUE. To remove a value, drop and recreate the type.";

/** Filling BEFORE clears AFTER and the other way round; an emptied field writes null. */
export const placeValue = (side: "before" | "after", value: string | null) =>
  side === "before" ? { before: value, ...(value !== null ? { after: null } : {}) } : { after: value, ...(value !== null ? { before: null } : {}) };

export function EnumForm(props: KindFormProps) {
  const { p, action, text, optional, list, bool, set, act, switchOp } = formEditor(props);
  const labels = list("labels");
  const setLabel = (index: number, value: string) => act({ labels: labels.map((l, i) => (i === index ? value : l)) });
  return (
    <div className="object-form__fields">
      <SchemaField value={p.schema} onChange={(schema) => set({ schema })} />
      <OperationField value={action.op} options={OPERATIONS} onChange={(op) => switchOp(op, ["labels"])} />
      <TextField label="Name" placeholder="Enum name" value={p.name} onChange={(name) => set({ name })} />
      {action.op === "create" && (
        <FormRow label="Values">
          <div className="object-form__list">
            {labels.map((label, index) => (
              <div className="object-form__list-row" key={index}>
                <input
                  className="field field--input"
                  aria-label={`Value ${index + 1}`}
                  value={label}
                  onChange={(event) => setLabel(index, event.target.value)}
                />
                <button
                  type="button"
                  className="btn btn--small"
                  aria-label={`Remove value ${index + 1}`}
                  onClick={() => act({ labels: labels.filter((_, i) => i !== index) })}
                >
                  ×
                </button>
              </div>
            ))}
            <button type="button" className="btn btn--small" onClick={() => act({ labels: [...labels, ""] })}>
              + Add value
            </button>
          </div>
        </FormRow>
      )}
      {action.op === "rename_type" && (
        <TextField label="New name" value={text("new_name")} onChange={(new_name) => act({ new_name })} />
      )}
      {action.op === "add_value" && (
        <>
          <TextField label="New value" value={text("value")} onChange={(value) => act({ value })} />
          <CheckField label="IF NOT EXISTS" checked={bool("if_not_exists")} onChange={(if_not_exists) => act({ if_not_exists })} />
          <OptionalTextField label="Before" placeholder="BEFORE (optional)" value={optional("before")} onChange={(v) => act(placeValue("before", v))} />
          <OptionalTextField label="After" placeholder="AFTER (optional)" value={optional("after")} onChange={(v) => act(placeValue("after", v))} />
        </>
      )}
      {action.op === "rename_value" && (
        <>
          <TextField label="From" value={text("from")} onChange={(from) => act({ from })} />
          <TextField label="To" value={text("to")} onChange={(to) => act({ to })} />
        </>
      )}
      {(action.op === "create" || action.op === "add_value") && <p className="object-form__note">{NO_DROP_VALUE}</p>}
    </div>
  );
}
