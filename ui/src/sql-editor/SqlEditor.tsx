import { useEffect, useRef, useState } from "react";
import { settingsStore } from "../stores/settingsStore";
import { editorSettingsOf } from "./editorSettings";
import type { SqlEditorController, SqlEditorOptions, SqlEngine } from "./types";
import "./sqlEditor.css";

// One load for every editor; the chunk arrives with the first one shown.
let editorModule: Promise<typeof import("./mountSqlEditor")> | null = null;
export const loadSqlEditor = () => (editorModule ??= import("./mountSqlEditor"));

export interface SqlEditorProps {
  /** The text the editor starts with; later changes go through the controller. */
  initialText: string;
  engine: SqlEngine;
  onChange?: SqlEditorOptions["onChange"];
  onRun?: () => void;
  /** Receives the controller once mounted, and null when it goes. */
  onReady?: (controller: SqlEditorController | null) => void;
  autoFocus?: boolean;
  ariaLabel?: string;
  className?: string;
  /** A text to show and select, not to edit. */
  readOnly?: boolean;
}

/**
 * A SQL field. The editor inside is driven through its controller: React
 * renders this component once, not on every keystroke.
 */
export function SqlEditor({
  initialText,
  engine,
  onChange,
  onRun,
  onReady,
  autoFocus,
  ariaLabel,
  className,
  readOnly,
}: SqlEditorProps) {
  const host = useRef<HTMLDivElement>(null);
  const controller = useRef<SqlEditorController | null>(null);
  const [loaded, setLoaded] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  // The latest callbacks, read by the editor at the moment it calls them.
  const callbacks = useRef({ onChange, onRun, onReady });
  callbacks.current = { onChange, onRun, onReady };

  useEffect(() => {
    let gone = false;
    loadSqlEditor().then(
      ({ mountSqlEditor }) => {
        if (gone || !host.current) return;
        const mounted = mountSqlEditor(host.current, {
          initialText,
          engine,
          settings: editorSettingsOf(settingsStore.getState().settings),
          onChange: (read) => callbacks.current.onChange?.(read),
          onRun: () => callbacks.current.onRun?.(),
          autoFocus,
          ariaLabel,
          readOnly,
        });
        controller.current = mounted;
        setLoaded(true);
        callbacks.current.onReady?.(mounted);
      },
      (reason: unknown) => {
        if (!gone) setFailure(String(reason));
      },
    );
    return () => {
      gone = true;
      controller.current?.destroy();
      controller.current = null;
      callbacks.current.onReady?.(null);
    };
    // Mounted once; the text, engine and settings then flow through the controller.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    controller.current?.setEngine(engine);
  }, [engine, loaded]);

  // Settings are applied as they change, without a remount.
  useEffect(
    () =>
      settingsStore.subscribe((state, previous) => {
        if (state.settings !== previous.settings) {
          controller.current?.setSettings(editorSettingsOf(state.settings));
        }
      }),
    [],
  );

  return (
    <div className={`sql-editor ${className ?? ""}`} data-loaded={loaded || undefined}>
      {!loaded && !failure && <div className="sql-editor__loading">Loading editor...</div>}
      {failure && (
        <div className="sql-editor__loading" role="alert">
          {failure}
        </div>
      )}
      <div ref={host} className="sql-editor__host" />
    </div>
  );
}
