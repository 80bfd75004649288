import { useEffect, useRef } from "react";
import { SqlEditor, type SqlEditorController } from "../sql-editor";

/** The generated statements in a read-only SQL editor, 420 pixels high. */
export function SqlPreview({ text, engine }: { text: string; engine: string }) {
  const editor = useRef<SqlEditorController | null>(null);
  const shown = useRef(text);
  shown.current = text;
  useEffect(() => editor.current?.setText(text), [text]);
  return (
    <SqlEditor
      className="object-form__preview"
      initialText={text}
      engine={engine}
      readOnly
      autoFocus={false}
      ariaLabel="Generated SQL"
      onReady={(controller) => {
        editor.current = controller;
        controller?.setText(shown.current);
      }}
    />
  );
}

/** "Visual" and "SQL": which view of the form is shown. */
export function ViewSwitch({ view, onChange }: { view: "visual" | "sql"; onChange: (view: "visual" | "sql") => void }) {
  return (
    <div className="object-form__switch" role="group" aria-label="View">
      {(["visual", "sql"] as const).map((v) => (
        <button
          key={v}
          type="button"
          className={`btn btn--small${view === v ? " btn--selection" : ""}`}
          aria-pressed={view === v}
          onClick={() => onChange(v)}
        >
          {v === "visual" ? "Visual" : "SQL"}
        </button>
      ))}
    </div>
  );
}
