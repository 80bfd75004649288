import { CheckIcon } from "./icons";
import { TAG_COLORS } from "../widgets/tagColors";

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
