import { catalogStore, clearSessionPasswords } from "../stores/catalogStore";
import { settingsStore } from "../stores/settingsStore";
import { toastStore } from "../stores/toastStore";
import { viewStore } from "../stores/viewStore";
import { forgetPairs } from "../tools/schema-diff/lastPair";
import { forgetShownSchemas } from "../stores/workspaceStore";

const initial = {
  catalog: catalogStore.getState(),
  settings: settingsStore.getState(),
  view: viewStore.getState(),
};

/** Every store back to its state at page load. */
export function resetStores(): void {
  catalogStore.setState(initial.catalog, true);
  settingsStore.setState(initial.settings, true);
  viewStore.setState(initial.view, true);
  toastStore.setState({ notifications: [] });
  clearSessionPasswords();
  forgetShownSchemas();
  forgetPairs();
}
