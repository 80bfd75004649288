import { CheckIcon } from "../widgets/icons";
import { ACCENT_COLORS } from "./options";
import { writeSetting } from "./writeSetting";

export function AccentPicker({ value }: { value: string | undefined }) {
  // A settings record from an older file may lack the accent: nothing is selected then.
  const current = (value ?? "").toLowerCase();
  return (
    <div role="radiogroup" aria-label="Accent color" className="swatches">
      {ACCENT_COLORS.map((color) => {
        const selected = color.toLowerCase() === current;
        return (
          <button
            key={color}
            type="button"
            role="radio"
            aria-checked={selected}
            aria-label={`Accent ${color}`}
            title={color}
            className="swatch"
            style={{ backgroundColor: color }}
            onClick={() => void writeSetting("accent_color", color)}
          >
            {selected && <CheckIcon size="0.8rem" />}
          </button>
        );
      })}
    </div>
  );
}
