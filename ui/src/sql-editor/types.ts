// What the SQL editor offers its users; kept free of CodeMirror so that
// callers do not pull the editor's chunk in with these names.
import type { EditorSettings } from "./editorSettings";

/** Engine names of the SQL dialects the editor knows; others get PostgreSQL's. */
export type SqlEngine = "postgresql" | "mysql" | "mariadb" | "sqlite" | string;

export interface SqlEditorOptions {
  initialText: string;
  engine: SqlEngine;
  settings: EditorSettings;
  /** Called on every change of the text, with a way to read it (the text is copied only when asked for). */
  onChange?: (readText: () => string) => void;
  /** The "Run Query" action (Ctrl/Cmd+Enter). */
  onRun?: () => void;
  /** Take the focus as soon as the editor is mounted. */
  autoFocus?: boolean;
  ariaLabel?: string;
  /** Shown and selectable, never changed by typing (a generated preview). */
  readOnly?: boolean;
}

/** A mounted editor, driven from outside React. */
export interface SqlEditorController {
  getText(): string;
  /** Replaces the whole text (one undoable change). */
  setText(text: string): void;
  setSettings(settings: EditorSettings): void;
  setEngine(engine: SqlEngine): void;
  focus(): void;
  destroy(): void;
}
