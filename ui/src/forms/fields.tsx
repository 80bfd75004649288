import { useId, useState, type ReactNode } from "react";
import { ChoiceSelect } from "../widgets/ChoiceSelect";
import { splitList } from "./formParams";
import { workspaceStore } from "../stores/workspaceStore";

/** A labelled row of a form. */
export function FormRow({ label, children, htmlFor }: { label: string; children: ReactNode; htmlFor?: string }) {
  return (
    <div className="object-form__row">
      <label className="object-form__label" htmlFor={htmlFor}>
        {label}
      </label>
      <div className="object-form__control">{children}</div>
    </div>
  );
}

export interface TextFieldProps {
  label: string;
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  type?: "text" | "password" | "number" | "datetime-local";
  mono?: boolean;
  disabled?: boolean;
}

export function TextField({ label, value, onChange, placeholder, type = "text", mono, disabled }: TextFieldProps) {
  const id = useId();
  return (
    <FormRow label={label} htmlFor={id}>
      <input
        id={id}
        type={type}
        className={`field field--input${mono ? " field--mono" : ""}`}
        value={value}
        placeholder={placeholder}
        disabled={disabled}
        autoComplete="off"
        spellCheck={false}
        onChange={(event) => onChange(event.target.value)}
      />
    </FormRow>
  );
}

/** A text whose emptied field writes null. */
export function OptionalTextField({
  value,
  onChange,
  ...rest
}: Omit<TextFieldProps, "value" | "onChange"> & { value: string | null; onChange: (value: string | null) => void }) {
  return <TextField {...rest} value={value ?? ""} onChange={(v) => onChange(v === "" ? null : v)} />;
}

export interface SelectFieldProps {
  label: string;
  value: string;
  /** [value, label] pairs. */
  options: readonly (readonly [string, string])[];
  onChange: (value: string) => void;
  placeholder?: string;
}

export function SelectField({ label, value, options, onChange, placeholder }: SelectFieldProps) {
  const id = useId();
  return (
    <FormRow label={label} htmlFor={id}>
      <ChoiceSelect id={id} className="field field--input" value={value} onChoose={onChange}>
        {placeholder !== undefined && (
          <option value="" disabled>
            {placeholder}
          </option>
        )}
        {options.map(([v, text]) => (
          <option key={v} value={v}>
            {text}
          </option>
        ))}
      </ChoiceSelect>
    </FormRow>
  );
}

/** The same text for value and label. */
export const plainOptions = (values: readonly string[]) => values.map((v) => [v, v] as const);

export function CheckField({ label, checked, onChange }: { label: string; checked: boolean; onChange: (checked: boolean) => void }) {
  return (
    <label className="object-form__check">
      <input type="checkbox" checked={checked} onChange={(event) => onChange(event.target.checked)} />
      <span>{label}</span>
    </label>
  );
}

/** Buttons that toggle members of a list, in click order. */
export function ToggleList({
  label,
  options,
  chosen,
  onChange,
}: {
  label: string;
  options: readonly string[];
  chosen: readonly string[];
  onChange: (chosen: string[]) => void;
}) {
  return (
    <FormRow label={label}>
      <div className="object-form__toggles" role="group" aria-label={label}>
        {options.length === 0 && <span className="object-form__muted">None available</span>}
        {options.map((option) => {
          const on = chosen.includes(option);
          return (
            <button
              key={option}
              type="button"
              className={`btn btn--small${on ? " btn--selection" : ""}`}
              aria-pressed={on}
              onClick={() => onChange(on ? chosen.filter((c) => c !== option) : [...chosen, option])}
            >
              {option}
            </button>
          );
        })}
      </div>
    </FormRow>
  );
}

/** The form's schema: a drop-down of the connection's schemas when they are known, else a text. */
export function SchemaField({ value, onChange }: { value: string; onChange: (schema: string) => void }) {
  const schemas = workspaceStore((state) => state.schemas);
  if (schemas.length === 0) return <TextField label="Schema" value={value} onChange={onChange} />;
  // The current value stays choosable even when the list does not hold it.
  const options = schemas.includes(value) || value === "" ? schemas : [value, ...schemas];
  return <SelectField label="Schema" value={value} options={plainOptions(options)} onChange={onChange} placeholder="Schema" />;
}

/** An operation select whose change gives the form a new action. */
export function OperationField({
  value,
  options,
  onChange,
}: {
  value: string;
  options: readonly (readonly [string, string])[];
  onChange: (op: string) => void;
}) {
  return <SelectField label="Operation" value={value} options={options} onChange={onChange} />;
}

/**
 * A comma-separated list in a text field: what is typed stays as typed while it still reads as
 * the list, so a trailing comma survives until the next item is typed.
 */
export function ListTextField({
  label,
  placeholder,
  value,
  onChange,
}: {
  label: string;
  placeholder?: string;
  value: readonly string[];
  onChange: (value: string[]) => void;
}) {
  const [typed, setTyped] = useState(value.join(", "));
  const shown = sameList(splitList(typed), value) ? typed : value.join(", ");
  return (
    <TextField
      label={label}
      placeholder={placeholder}
      value={shown}
      onChange={(next) => {
        setTyped(next);
        onChange(splitList(next));
      }}
    />
  );
}

const sameList = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((v, i) => v === b[i]);
