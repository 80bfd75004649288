import { useVirtualizer } from "@tanstack/react-virtual";
import { useMemo, useState } from "react";
import { LAYOUT_FALLBACK, observeRectOrFallback } from "../widgets/virtualLayout";
import { lineNumber, shownLines, tokenizeLine } from "./sqlTokens";

export const LINE_HEIGHT = 18;
// Beyond this many lines only those in view are drawn.
const WINDOWED_FROM = 200;

export function SourceLine({ number, text }: { number: string; text: string }) {
  const tokens = useMemo(() => tokenizeLine(text), [text]);
  return (
    <div className="source-viewer__line">
      <span className="source-viewer__number" aria-hidden="true">
        {number}
      </span>
      <span className="source-viewer__text">
        {text.trim() === ""
          ? " "
          : tokens.map((token, i) =>
              token.kind === "plain" ? (
                token.text
              ) : (
                <span key={i} className={`sql-token sql-token--${token.kind}`}>
                  {token.text}
                </span>
              ),
            )}
      </span>
    </div>
  );
}

function WindowedLines({ lines }: { lines: readonly string[] }) {
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  const virtualizer = useVirtualizer({
    count: lines.length,
    getScrollElement: () => scroller,
    estimateSize: () => LINE_HEIGHT,
    overscan: 20,
    observeElementRect: observeRectOrFallback,
    initialRect: LAYOUT_FALLBACK,
  });
  return (
    <div className="source-viewer__scroller" ref={setScroller}>
      <div style={{ height: virtualizer.getTotalSize(), position: "relative" }}>
        {virtualizer.getVirtualItems().map((row) => (
          <div
            key={row.key}
            className="source-viewer__window-row"
            style={{ transform: `translateY(${row.start}px)`, height: LINE_HEIGHT }}
          >
            <SourceLine number={lineNumber(row.index + 1, lines.length)} text={lines[row.index]!} />
          </div>
        ))}
      </div>
    </div>
  );
}

/** A source text, read-only, with line numbers and colours; long ones show 60 lines until expanded. */
export function SourceViewer({ source }: { source: string }) {
  const [expanded, setExpanded] = useState(false);
  const { lines, toggle } = useMemo(() => shownLines(source, expanded), [source, expanded]);
  return (
    <div className="source-viewer">
      {lines.length > WINDOWED_FROM ? (
        <WindowedLines lines={lines} />
      ) : (
        <div className="source-viewer__scroller">
          {lines.map((line, i) => (
            <SourceLine key={i} number={lineNumber(i + 1, lines.length)} text={line} />
          ))}
        </div>
      )}
      {toggle !== null && (
        <button type="button" className="btn btn--ghost btn--small source-viewer__toggle" onClick={() => setExpanded(!expanded)}>
          {toggle}
        </button>
      )}
    </div>
  );
}
