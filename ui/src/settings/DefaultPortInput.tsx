import { useId, useState } from "react";
import { SettingRow } from "./controls";
import { PORT_HINT, portsText, readPort } from "./portText";
import { writeSetting } from "./writeSetting";

export interface DefaultPortInputProps {
  label: string;
  engine: string;
  ports: Readonly<Record<string, number | null>>;
}

const shownPort = (port: number | null | undefined) => (port == null ? "" : String(port));

/** Writes on every edit that is a port; other text stays in the field, marked, and is not stored. */
export function DefaultPortInput({ label, engine, ports }: DefaultPortInputProps) {
  const id = useId();
  const hintId = useId();
  // The text being typed; null while the field simply shows the stored port.
  const [draft, setDraft] = useState<string | null>(null);
  // Text the field cannot even hold as a number ("12e"), which it reports as empty.
  const [unreadable, setUnreadable] = useState(false);
  const text = draft ?? shownPort(ports[engine]);
  const valid = !unreadable && readPort(text).ok;

  const edit = async (next: string, badInput: boolean) => {
    setDraft(next);
    setUnreadable(badInput);
    const parsed = readPort(next);
    if (badInput || !parsed.ok) return;
    if (!(await writeSetting("default_ports", portsText(ports, engine, parsed.port)))) {
      setDraft(null);
    }
  };

  return (
    <SettingRow
      title={label}
      description={`Default port for new ${label} connections.`}
      controlId={id}
    >
      <div className="settings-port-field">
        <input
          id={id}
          type="number"
          inputMode="numeric"
          min={1}
          max={65535}
          step={1}
          aria-label={`Default port for ${label}`}
          aria-invalid={!valid}
          aria-describedby={valid ? undefined : hintId}
          className="field field--input settings-port-field__input"
          value={text}
          onChange={(event) => {
            // Typed text the field cannot read as a number ("-", "1e") reads as empty;
            // only a deletion that empties the field means "no default port".
            const typed = (event.nativeEvent as InputEvent).inputType?.startsWith("insert") ?? false;
            const next = event.target.value;
            void edit(next, event.target.validity.badInput || (next === "" && typed));
          }}
          onBlur={() => {
            // Text that is not a port stays, marked, until it is corrected.
            if (!valid) return;
            setDraft(null);
            setUnreadable(false);
          }}
        />
        {!valid && (
          <span id={hintId} className="settings-port-field__hint" role="status">
            {PORT_HINT}
          </span>
        )}
      </div>
    </SettingRow>
  );
}
