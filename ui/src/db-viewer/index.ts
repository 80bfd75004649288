export { DbViewer, type DbViewerProps } from "./DbViewer";
export { useLiveConnection, type LiveConnection } from "./useLiveConnection";
export { SessionPasswordPrompt } from "./SessionPasswordPrompt";
export { ConnectionErrorBanner } from "./ConnectionErrorBanner";
export { DatabasePicker } from "./DatabasePicker";
export { pickDefaultSchema } from "./connectSettings";
