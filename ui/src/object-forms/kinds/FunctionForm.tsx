import { dbTypeOf } from "../../stores/catalogStore";
import { SqlEditor } from "../../sql-editor";
import { CheckField, FormRow, ListTextField, OperationField, SchemaField, SelectField, TextField } from "../../forms/fields";
import { ChoiceSelect } from "../../widgets/ChoiceSelect";
import { formEditor } from "./edit";
import type { KindFormProps } from "./types";

const OPERATIONS = [
  ["create_or_replace", "Create / replace"],
  ["drop", "Drop by signature"],
] as const;
const MODES = ["in", "out", "inout", "variadic"] as const;
const LANGUAGES = ["plpgsql", "sql", "c"] as const;
const VOLATILITY = [["", "(default VOLATILE)"], ["IMMUTABLE", "IMMUTABLE"], ["STABLE", "STABLE"], ["VOLATILE", "VOLATILE"]] as const;

interface Arg {
  mode: string;
  name: string;
  type: string;
}

/** The function and procedure form; `procedure` marks every edit of schema or name as one. */
export function FunctionForm(props: KindFormProps & { procedure?: boolean }) {
  const { p, action, text, optional, bool, set, act, switchOp } = formEditor(props);
  const procedure = props.procedure === true;
  const own = (patch: Record<string, unknown>) => set(procedure ? { ...patch, is_procedure: true } : patch);
  const args = (Array.isArray(action.args) ? action.args : []) as Arg[];
  const setArg = (index: number, patch: Partial<Arg>) => act({ args: args.map((a, i) => (i === index ? { ...a, ...patch } : a)) });
  const create = action.op === "create_or_replace";
  return (
    <div className="object-form__fields">
      <SchemaField value={p.schema} onChange={(schema) => own({ schema })} />
      <OperationField value={action.op} options={OPERATIONS} onChange={(op) => switchOp(op)} />
      <TextField
        label="Name"
        placeholder={procedure ? "Procedure name" : "Function name"}
        value={p.name}
        onChange={(name) => own({ name })}
      />
      {create && (
        <>
          <FormRow label={`Arguments (${args.length})`}>
            <div className="object-form__list">
              {args.map((arg, index) => (
                <div className="object-form__list-row" key={index}>
                  <ChoiceSelect
                    className="field field--input object-form__narrow"
                    aria-label={`Argument ${index + 1} mode`}
                    value={arg.mode}
                    onChoose={(mode) => setArg(index, { mode })}
                  >
                    {MODES.map((m) => (
                      <option key={m} value={m}>
                        {m}
                      </option>
                    ))}
                  </ChoiceSelect>
                  <span className="object-form__muted">#{index + 1}</span>
                  <input className="field field--input" aria-label={`Argument ${index + 1} name`} placeholder="name" value={arg.name} onChange={(event) => setArg(index, { name: event.target.value })} />
                  <input className="field field--input" aria-label={`Argument ${index + 1} type`} placeholder="type" value={arg.type} onChange={(event) => setArg(index, { type: event.target.value })} />
                  <button type="button" className="btn btn--small" aria-label={`Remove argument ${index + 1}`} onClick={() => act({ args: args.filter((_, i) => i !== index) })}>
                    ×
                  </button>
                </div>
              ))}
              <button type="button" className="btn btn--small" onClick={() => act({ args: [...args, { mode: "in", name: "", type: "" }] })}>
                + Add argument
              </button>
            </div>
          </FormRow>
          {!procedure && (
            <TextField label="Return type" value={optional("return_type") ?? ""} onChange={(return_type) => act({ return_type })} />
          )}
          <SelectField label="Language" value={text("language")} options={LANGUAGES.map((l) => [l, l] as const)} onChange={(language) => act({ language })} />
          <SelectField label="Volatility" value={optional("volatility") ?? ""} options={VOLATILITY} onChange={(v) => act({ volatility: v === "" ? null : v })} />
          <CheckField label="STRICT (RETURNS NULL ON NULL INPUT)" checked={bool("strict")} onChange={(strict) => act({ strict })} />
          <FormRow label="Body">
            <SqlEditor
              className="object-form__body-editor"
              initialText={text("body")}
              engine={dbTypeOf(props.tab.target.connectionId)}
              autoFocus={false}
              ariaLabel="Body"
              onChange={(read) => act({ body: read() })}
            />
          </FormRow>
        </>
      )}
      {action.op === "drop" && (
        <ListTextField
          label="Arg types"
          placeholder="Arg types (comma-separated)"
          value={Array.isArray(action.arg_types) ? (action.arg_types as string[]) : []}
          onChange={(arg_types) => act({ arg_types })}
        />
      )}
    </div>
  );
}

export function ProcedureForm(props: KindFormProps) {
  return <FunctionForm {...props} procedure />;
}
