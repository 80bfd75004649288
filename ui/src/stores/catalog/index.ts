// Pure views of the catalog state.
export * from "./filterConnections";
export * from "./folderTree";
export * from "./orderedTags";
export { connectionConfig, type ConnectionSecrets } from "./connectionConfig";
