import { useCallback, useRef, useState } from "react";
import { SpinnerIcon } from "../widgets/icons";
import { useEscapeKey, useOutsidePress } from "../widgets/useOutsidePress";
import type { ExportBackground, ExportScope, ImageFormat } from "./exportImage";

export interface ExportMenuProps {
  exporting: boolean;
  onExport: (format: ImageFormat, scope: ExportScope, background: ExportBackground) => Promise<void>;
}

function Choice<T extends string>(props: {
  legend: string;
  value: T;
  options: readonly (readonly [T, string])[];
  onChange: (value: T) => void;
}) {
  return (
    <fieldset className="diagram-export__group">
      <legend>{props.legend}</legend>
      {props.options.map(([value, label]) => (
        <label key={value} className="diagram-export__option">
          <input
            type="radio"
            name={props.legend}
            checked={props.value === value}
            onChange={() => props.onChange(value)}
          />
          {label}
        </label>
      ))}
    </fieldset>
  );
}

const SCOPES = [
  ["schema", "Entire Schema"],
  ["viewport", "Viewport"],
] as const;
const BACKGROUNDS = [
  ["opaque", "Opaque"],
  ["transparent", "Transparent"],
] as const;

/** The Export button and its menu of scope, background and format. */
export function ExportMenu({ exporting, onExport }: ExportMenuProps) {
  const [open, setOpen] = useState(false);
  const [scope, setScope] = useState<ExportScope>("schema");
  const [background, setBackground] = useState<ExportBackground>("opaque");
  const ref = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  useOutsidePress(ref, open, close);
  useEscapeKey(open, close);
  // A JPEG cannot be transparent.
  const formats: [ImageFormat, string][] =
    background === "transparent" ? [["png", "PNG"], ["svg", "SVG"]] : [["png", "PNG"], ["jpeg", "JPEG"], ["svg", "SVG"]];
  const run = async (format: ImageFormat) => {
    await onExport(format, scope, background);
    setOpen(false);
  };
  return (
    <div className="menu diagram-export" ref={ref}>
      <button
        type="button"
        className="btn btn--primary btn--small"
        aria-haspopup="true"
        aria-expanded={open}
        disabled={exporting}
        onClick={() => setOpen((was) => !was)}
      >
        {exporting ? (
          <>
            <SpinnerIcon size="0.9rem" />
            Exporting…
          </>
        ) : (
          "Export"
        )}
      </button>
      {open && (
        <div className="menu__panel menu__panel--end diagram-export__panel" role="group" aria-label="Export">
          <Choice legend="Scope" value={scope} options={SCOPES} onChange={setScope} />
          <Choice legend="Background" value={background} options={BACKGROUNDS} onChange={setBackground} />
          <div className="diagram-export__formats">
            {formats.map(([format, label]) => (
              <button
                key={format}
                type="button"
                className="btn btn--ghost btn--small"
                disabled={exporting}
                onClick={() => void run(format)}
              >
                {label}
              </button>
            ))}
          </div>
        </div>
      )}
    </div>
  );
}
