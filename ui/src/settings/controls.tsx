import { useId, type ReactNode } from "react";
import { ChoiceSelect } from "../widgets/ChoiceSelect";
import type { Choice } from "./options";
import { writeSetting } from "./writeSetting";

export function SettingSection({ title, children }: { title: string; children: ReactNode }) {
  const id = useId();
  return (
    <section className="settings-section" aria-labelledby={id}>
      <h3 id={id} className="settings-section__title">
        {title}
      </h3>
      <div className="settings-section__rows">{children}</div>
    </section>
  );
}

export interface SettingRowProps {
  title: string;
  description: string;
  children: ReactNode;
  /** Id of the control, so that the title labels it. */
  controlId?: string;
}

/** A title, a one-line description under it, and the control on the right. */
export function SettingRow({ title, description, children, controlId }: SettingRowProps) {
  return (
    <div className="settings-row">
      <div className="settings-row__text">
        {controlId ? (
          <label htmlFor={controlId} className="settings-row__title">
            {title}
          </label>
        ) : (
          <div className="settings-row__title">{title}</div>
        )}
        <div className="settings-row__description">{description}</div>
      </div>
      <div className="settings-row__control">{children}</div>
    </div>
  );
}

export interface SettingSelectProps {
  title: string;
  description: string;
  settingKey: string;
  /** The stored value as text. */
  value: string;
  choices: readonly Choice[];
}

/** A select that writes on every change; it always shows the stored value. */
export function SettingSelect({ title, description, settingKey, value, choices }: SettingSelectProps) {
  const id = useId();
  // A value no option offers (an imported page size of 75, say) is shown as it is.
  const shown = choices.some((choice) => choice.value === value)
    ? choices
    : [...choices, { label: value, value }];
  return (
    <SettingRow title={title} description={description} controlId={id}>
      <ChoiceSelect
        id={id}
        className="field field--input settings-select"
        value={value}
        onChoose={(chosen) => void writeSetting(settingKey, chosen)}
      >
        {shown.map((choice) => (
          <option key={choice.value} value={choice.value}>
            {choice.label}
          </option>
        ))}
      </ChoiceSelect>
    </SettingRow>
  );
}

export interface SettingSwitchProps {
  title: string;
  description: string;
  settingKey: string;
  checked: boolean;
}

/** An on/off switch that writes "true" or "false" on every toggle. */
export function SettingSwitch({ title, description, settingKey, checked }: SettingSwitchProps) {
  const id = useId();
  return (
    <SettingRow title={title} description={description} controlId={id}>
      <button
        id={id}
        type="button"
        role="switch"
        aria-checked={checked}
        className="settings-switch"
        onClick={() => void writeSetting(settingKey, String(!checked))}
      >
        <span className="settings-switch__thumb" />
      </button>
    </SettingRow>
  );
}

/** A key cap, as shortcuts are drawn. */
export function KeyCap({ children }: { children: ReactNode }) {
  return <kbd className="settings-key-cap">{children}</kbd>;
}
