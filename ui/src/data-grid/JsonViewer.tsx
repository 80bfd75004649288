import { useState } from "react";
import type { CellValue } from "../api/types";
import { copyText } from "../widgets/copyText";
import { CheckIcon, CopyIcon, XIcon } from "../widgets/icons";
import { jsonDocument } from "./cellValue";
import { formatJsonText } from "./jsonText";
import { Popover } from "./Popover";
import type { Box } from "./popoverPlace";

/**
 * Formatted: objects and arrays indented by two, a document's text with its own keys and
 * digits; Raw: text as it is, anything else compact.
 */
export function jsonViewText(value: CellValue, mode: "formatted" | "raw"): string {
  if (mode === "formatted") {
    const formatted = typeof value === "string" ? formatJsonText(value) : null;
    if (formatted !== null) return formatted;
    const doc = jsonDocument(value);
    if (doc !== undefined) return JSON.stringify(doc, null, 2);
  }
  return typeof value === "string" ? value : JSON.stringify(value);
}

export function JsonViewer({ anchor, value, onClose }: { anchor: Box; value: CellValue; onClose: () => void }) {
  const [mode, setMode] = useState<"formatted" | "raw">("formatted");
  const [copied, setCopied] = useState(false);
  const text = jsonViewText(value, mode);
  return (
    <Popover anchor={anchor} width={420} height={360} label="JSON" onClose={onClose}>
      <div className="grid-popover__header">
        <span className="grid-popover__title">JSON</span>
        <div className="grid-popover__switch" role="group" aria-label="View">
          {(["formatted", "raw"] as const).map((m) => (
            <button key={m} type="button" className="btn btn--ghost btn--small" aria-pressed={mode === m} onClick={() => setMode(m)}>
              {m === "formatted" ? "Formatted" : "Raw"}
            </button>
          ))}
        </div>
        <button
          type="button"
          className="btn btn--ghost btn--small"
          title="Copy to clipboard"
          aria-label="Copy to clipboard"
          onClick={() => {
            void copyText(text);
            setCopied(true);
            setTimeout(() => setCopied(false), 2000);
          }}
        >
          {copied ? <CheckIcon size="0.9rem" /> : <CopyIcon size="0.9rem" />}
        </button>
        <button type="button" className="btn btn--ghost btn--small" aria-label="Close" onClick={onClose}>
          <XIcon size="0.9rem" />
        </button>
      </div>
      <pre className="grid-popover__json">{text}</pre>
    </Popover>
  );
}
