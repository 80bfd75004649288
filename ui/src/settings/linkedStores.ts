// The screen's one door to the shared settings and catalog state.
export { settingsStore, useSettingsStore } from "../stores/settingsStore";
export { catalogStore, useCatalogStore } from "../stores/catalogStore";
export { orderedTags } from "../stores/catalog/orderedTags";
