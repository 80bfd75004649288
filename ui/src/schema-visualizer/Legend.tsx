import { useState } from "react";
import { ChevronDownIcon, ChevronRightIcon } from "../widgets/icons";
import { LEGEND, SELECTED_COLOR, type LegendEntry } from "./cardinality";
import { sampleMarkPath } from "./endMarks";

function Sample({ entry, color }: { entry: LegendEntry; color: string }) {
  const stroke = { stroke: color, strokeWidth: 2, strokeLinecap: "round" as const, fill: "none" };
  return (
    <svg width="36" height="12" viewBox="0 0 36 12" aria-hidden="true">
      <path d="M 6 6 L 30 6" style={{ ...stroke, strokeWidth: 1.5 }} />
      <path d={sampleMarkPath(entry.marks.start, 6, 1)} style={stroke} />
      <path d={sampleMarkPath(entry.marks.end, 30, -1)} style={stroke} />
    </svg>
  );
}

/** The cardinality legend; with an edge selected its own entry stands out and the rest fade. */
export function Legend({ selectedCardinality }: { selectedCardinality: string | null }) {
  const [open, setOpen] = useState(true);
  return (
    <div className="diagram-legend nodrag nopan">
      <button
        type="button"
        className="diagram-legend__title"
        aria-expanded={open}
        onClick={() => setOpen((was) => !was)}
      >
        {open ? <ChevronDownIcon size="0.8rem" /> : <ChevronRightIcon size="0.8rem" />}
        Relationships
      </button>
      {open && (
        <ul className="diagram-legend__list">
          {LEGEND.map((entry) => {
            const chosen = selectedCardinality === entry.label;
            const faded = selectedCardinality !== null && !chosen;
            return (
              <li
                key={entry.label}
                className={chosen ? "diagram-legend__entry diagram-legend__entry--chosen" : "diagram-legend__entry"}
                style={{ opacity: faded ? 0.2 : 1 }}
              >
                <Sample entry={entry} color={chosen ? SELECTED_COLOR : entry.color} />
                <span>{`${entry.label} ${entry.title}`}</span>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
