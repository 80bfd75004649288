import { CheckIcon } from "./icons";
import { TAG_COLORS } from "./tagColors";

/** The ten tag colours as buttons; the chosen one is pressed and ticked. */
export function TagSwatches({ value, onChange }: { value: string; onChange: (color: string) => void }) {
  return (
    <div className="swatches swatches--small" role="group" aria-label="Tag color">
      {TAG_COLORS.map((color) => (
        <button
          key={color}
          type="button"
          aria-label={`Select color ${color}`}
          aria-pressed={value === color}
          className="swatch"
          style={{ backgroundColor: color }}
          onClick={() => onChange(color)}
        >
          {value === color && <CheckIcon size="0.7rem" />}
        </button>
      ))}
    </div>
  );
}
