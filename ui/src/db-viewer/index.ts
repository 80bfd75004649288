export { DbViewer, type DbViewerProps } from "./DbViewer";
export { useLiveConnection, type LiveConnection } from "./useLiveConnection";
export { ConnectionErrorBanner } from "./ConnectionErrorBanner";
