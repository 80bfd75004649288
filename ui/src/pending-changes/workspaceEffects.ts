import { changesStore } from "../stores/changesStore";
import { tabStore } from "../stores/tabStore";
import type { CommitEffects } from "./commit";

/** What a commit does to the open workspace's tabs and explorer. */
export const workspaceEffects: CommitEffects = {
  closeTabsForTable: (schema, table) => tabStore.getState().closeTabsForTable(schema, table),
  reloadActiveTable: () => {
    const { tabs, activeTabId, refreshTab } = tabStore.getState();
    const active = tabs.find((tab) => tab.id === activeTabId);
    if (active?.tabType === "table") refreshTab(active.id);
  },
  refreshTree: () => {
    const open = changesStore.getState().openTarget;
    if (open) return tabStore.getState().refreshTree(open.connectionId);
  },
};
