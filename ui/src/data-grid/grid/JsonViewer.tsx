import { useEffect, useMemo, useState } from "react";
import type { CellValue } from "../../api/types";
import { copyText } from "../../widgets/copyText";
import { CheckIcon, CopyIcon, XIcon } from "../../widgets/icons";
import { jsonViewText } from "../model/cellValue";
import { CUT_PREFIX_BYTES, sizeText } from "../model/cutCells";
import { formatJsonInSteps, formatJsonPrefix } from "../model/jsonText";
import { Popover } from "./Popover";
import type { Box } from "../model/popoverPlace";

/** The most of a value's text the viewer draws; Copy still copies all of it. */
export const VIEWER_SHOWN_CHARS = 64 * 1024;

/** A value that arrived cut: being read whole, not readable, or only its first bytes at hand. */
export interface ViewerCut {
  length: number;
  reading?: boolean;
  error?: string;
}

export interface JsonViewerProps {
  anchor: Box;
  value: CellValue;
  cut?: ViewerCut;
  onClose: () => void;
}

function cutLine(cut: ViewerCut): string {
  if (cut.reading) return "Loading…";
  const part = `Only the first ${sizeText(CUT_PREFIX_BYTES)} of ${sizeText(cut.length)} are shown`;
  return cut.error ? `${cut.error}. ${part}.` : `${part}.`;
}

/**
 * What the viewer draws of a value: a long document's text is indented only as far as it is
 * drawn, and `whole` gives all of it (indented a few pieces at a time) for the copy.
 */
export function jsonViewParts(value: CellValue, mode: "formatted" | "raw"): { shown: string; long: boolean; whole: () => string | Promise<string> } {
  if (typeof value === "string" && value.length > VIEWER_SHOWN_CHARS) {
    if (mode === "raw") return { shown: value.slice(0, VIEWER_SHOWN_CHARS), long: true, whole: () => value };
    const shown = formatJsonPrefix(value, VIEWER_SHOWN_CHARS);
    if (shown !== null) return { shown, long: true, whole: () => formatJsonInSteps(value).then((text) => text ?? value) };
  }
  const text = jsonViewText(value, mode);
  return { shown: text.slice(0, VIEWER_SHOWN_CHARS), long: text.length > VIEWER_SHOWN_CHARS, whole: () => text };
}

export function JsonViewer({ anchor, value, cut, onClose }: JsonViewerProps) {
  const [mode, setMode] = useState<"formatted" | "raw">("formatted");
  const [copied, setCopied] = useState(false);
  // The tick shows for two seconds, and its timer goes with the viewer.
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), 2000);
    return () => clearTimeout(timer);
  }, [copied]);
  // The first bytes of a document are no document: they show as the text they are.
  const { shown, long, whole } = useMemo(() => jsonViewParts(value, cut ? "raw" : mode), [value, cut, mode]);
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
            void copyText(whole());
            setCopied(true);
          }}
        >
          {copied ? <CheckIcon size="0.9rem" /> : <CopyIcon size="0.9rem" />}
        </button>
        <button type="button" className="btn btn--ghost btn--small" aria-label="Close" onClick={onClose}>
          <XIcon size="0.9rem" />
        </button>
      </div>
      {cut && <p className="grid-popover__note">{cutLine(cut)}</p>}
      {!cut?.reading && <pre className="grid-popover__json">{shown}</pre>}
      {long && !cut && (
        <p className="grid-popover__note">
          {`Showing the first ${VIEWER_SHOWN_CHARS.toLocaleString("en-US")} characters; Copy copies all of them.`}
        </p>
      )}
    </Popover>
  );
}
