import { useId, type ReactNode } from "react";
import { ChoiceSelect } from "../widgets/ChoiceSelect";
import { FileIcon } from "../widgets/icons";

/** A labelled row of a job form. */
export function FormRow({ label, htmlFor, children }: { label: string; htmlFor?: string; children: ReactNode }) {
  return (
    <div className="tools-row">
      <label className="tools-row__label" htmlFor={htmlFor}>
        {label}
      </label>
      {children}
    </div>
  );
}

/** A path field with the button that fills it from a native dialog. */
export function FileField(props: {
  label: string;
  value: string;
  onChange: (path: string) => void;
  onBrowse: () => void;
}) {
  const id = useId();
  return (
    <FormRow label={props.label} htmlFor={id}>
      <div className="tools-file">
        <input
          id={id}
          className="field field--input field--mono"
          placeholder="/path/to/backup.dump"
          spellCheck={false}
          value={props.value}
          onChange={(event) => props.onChange(event.target.value)}
        />
        <button type="button" className="btn" aria-label="Browse for file" title="Browse for file" onClick={props.onBrowse}>
          <FileIcon />
        </button>
      </div>
    </FormRow>
  );
}

/** A labelled select of a job form. */
export function SelectRow(props: {
  label: string;
  value: string;
  disabled?: boolean;
  onChange: (value: string) => void;
  children: ReactNode;
}) {
  const id = useId();
  return (
    <FormRow label={props.label} htmlFor={id}>
      <ChoiceSelect
        id={id}
        aria-label={props.label}
        className="field field--input"
        value={props.value}
        disabled={props.disabled}
        onChoose={props.onChange}
      >
        {props.children}
      </ChoiceSelect>
    </FormRow>
  );
}

/** "Schema (optional)": every schema (the empty value), or one of the listed. */
export function SchemaSelect({
  schemas,
  value,
  disabled,
  onChange,
}: {
  schemas: readonly string[];
  value: string;
  disabled?: boolean;
  onChange: (schema: string) => void;
}) {
  return (
    <SelectRow label="Schema (optional)" value={value} disabled={disabled} onChange={onChange}>
      <option value="">All schemas</option>
      {schemas.map((schema) => (
        <option key={schema} value={schema}>
          {schema}
        </option>
      ))}
    </SelectRow>
  );
}

/** A check box with its label and the command-line option it stands for. */
export function OptionCheck(props: {
  label: string;
  hint: string;
  checked: boolean;
  disabled?: boolean;
  onChange: (checked: boolean) => void;
}) {
  return (
    <label className={`tools-check${props.disabled ? " tools-check--disabled" : ""}`}>
      <input
        type="checkbox"
        checked={props.checked}
        disabled={props.disabled}
        onChange={(event) => props.onChange(event.target.checked)}
      />
      <span>{props.label}</span>
      <code className="tools-check__hint">{props.hint}</code>
    </label>
  );
}

export const OVERWRITE_WARNING =
  "I understand this will overwrite data on the target database. This action cannot be undone.";

/** The red box the user ticks before a job that overwrites data. */
export function ConfirmOverwrite({ checked, onChange }: { checked: boolean; onChange: (checked: boolean) => void }) {
  return (
    <label className="tools-confirm">
      <input type="checkbox" checked={checked} onChange={(event) => onChange(event.target.checked)} />
      <span>{OVERWRITE_WARNING}</span>
    </label>
  );
}

/** The form's header: its title and what it runs. */
export function FormHeader({ title, subtitle }: { title: string; subtitle: string }) {
  return (
    <header className="tools-form__header">
      <h2 className="tools-form__title">{title}</h2>
      <p className="tools-form__subtitle">{subtitle}</p>
    </header>
  );
}
