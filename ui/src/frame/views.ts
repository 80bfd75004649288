import { lazyView } from "../widgets/lazyView";

// The views other than home, each fetched on first use so that the first script holds the home
// view alone. What the viewer itself loads later (grid, editor, diagram) stays in chunks of its
// own behind these.
export const LazyConnectionForm = lazyView(() =>
  import("../connection-form/ConnectionForm").then((m) => m.ConnectionForm),
);
// The edit dialog carries the whole connection form.
export const LazyConnectionEditDialog = lazyView(() =>
  import("../connection-form/ConnectionEditDialog").then((m) => m.ConnectionEditDialog),
);
export const LazySettingsScreen = lazyView<{ onClose?: () => void }>(() =>
  import("../settings/SettingsScreen").then((m) => m.SettingsScreen),
);
export const LazyDbViewer = lazyView(() => import("../db-viewer/DbViewer").then((m) => m.DbViewer));

/** Fetches every view's code ahead of its first use, so that opening one draws at once. The
 * start calls it on the user's first input: a quiet start keeps only the home view. */
export function preloadViews(): Promise<void> {
  return Promise.all(
    [LazyConnectionForm, LazyConnectionEditDialog, LazySettingsScreen, LazyDbViewer].map((v) =>
      v.preload(),
    ),
  ).then(() => undefined);
}
