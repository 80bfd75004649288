import type { ReactNode } from "react";

/** A section header in small capitals, with an optional note (a count) at its right. */
export function Section({ title, aside }: { title: string; aside?: ReactNode }) {
  return (
    <h3 className="object-panel__section">
      <span>{title}</span>
      {aside !== undefined && <span className="object-panel__aside">{aside}</span>}
    </h3>
  );
}

export type Tone = "success" | "warning" | "error" | undefined;

/** A label and its value; values in the monospaced face, coloured by their tone. */
export function Row({ label, children, tone }: { label: ReactNode; children: ReactNode; tone?: Tone }) {
  return (
    <div className="object-panel__row">
      <span className="object-panel__label">{label}</span>
      <span className={`object-panel__value${tone ? ` object-panel__value--${tone}` : ""}`}>{children}</span>
    </div>
  );
}

/** "Yes" in the given tone, or a plain "No". */
export function Flag({ label, value, tone }: { label: string; value: unknown; tone: Tone }) {
  return (
    <Row label={label} tone={value === true ? tone : undefined}>
      {value === true ? "Yes" : "No"}
    </Row>
  );
}

export const text = (value: unknown): string =>
  typeof value === "string" ? value : typeof value === "number" ? String(value) : "";

export const list = (value: unknown): string[] => (Array.isArray(value) ? value.map(String) : []);

/** Numbered entries: "#" and the position from 1, then the entry. */
export function Numbered({ entries }: { entries: readonly string[] }) {
  return (
    <>
      {entries.map((entry, i) => (
        <Row key={i} label={`#${i + 1}`}>
          {entry}
        </Row>
      ))}
    </>
  );
}
