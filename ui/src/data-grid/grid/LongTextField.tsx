import { useEffect, useRef, useState } from "react";
import type { LongTextEditor, LongTextHandlers } from "./longTextEditor";

/** Longer than this, a value is edited in the editor that draws only what is in view. */
export const LONG_TEXT_CHARS = 256 * 1024;

export interface LongTextFieldProps extends LongTextHandlers {
  text: string;
  label: string;
}

/**
 * A long value's editor, mounted once its chunk has loaded. Like a text field, its element
 * gives its text as `value`.
 */
export function LongTextField({ text, label, ...handlers }: LongTextFieldProps) {
  const parent = useRef<HTMLDivElement>(null);
  const latest = useRef(handlers);
  latest.current = handlers;
  const [ready, setReady] = useState(false);

  useEffect(() => {
    let editor: LongTextEditor | null = null;
    let gone = false;
    void import("./longTextEditor").then(({ mountLongTextEditor }) => {
      const element = parent.current;
      if (gone || !element) return;
      editor = mountLongTextEditor(element, text, label, {
        onCommit: (value) => latest.current.onCommit(value),
        onMove: (value, backwards) => latest.current.onMove(value, backwards),
        onCancel: () => latest.current.onCancel(),
      });
      Object.defineProperty(element, "value", { configurable: true, get: () => editor?.text() ?? "" });
      editor.focus();
      setReady(true);
    });
    return () => {
      gone = true;
      editor?.destroy();
    };
    // The editor holds the text from here on; a new value is a new editor.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  return (
    <div ref={parent} className="grid-editor__field grid-editor__long" role="group" aria-label={label}>
      {!ready && <em className="grid-cell__muted">Loading…</em>}
    </div>
  );
}
