export { SqlEditor, loadSqlEditor, type SqlEditorProps } from "./SqlEditor";
export type { SqlEditorController, SqlEngine } from "./types";
export { editorSettingsOf, DEFAULT_EDITOR_SETTINGS, type EditorSettings } from "./editorSettings";
