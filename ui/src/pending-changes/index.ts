export { PendingChangesButton } from "./PendingChangesButton";
export { commitAll, type CommitEffects } from "./commit";
export { gridOverlay, pendingNewRows, cellKey, type GridOverlay, type NewRowOverlay, type OverlayTab } from "./overlay";
export { rowLocator, locatorMatches } from "./locator";
export { sqlPreview } from "./preview";
