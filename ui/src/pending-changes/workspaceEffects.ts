import { changesStore } from "../stores/changesStore";
import { tabStore } from "../stores/tabStore";
import type { CommitEffects } from "./commit";
import { workspaceStore } from "../stores/workspaceStore";

/** What a commit does to the open workspace's tabs and explorer. */
export const workspaceEffects: CommitEffects = {
  closeTabsForTable: (schema, table) => tabStore.getState().closeTabsForTable(schema, table),
  reloadActiveTable: () => {
    const { tabs, activeTabId, refreshTab } = tabStore.getState();
    const active = tabs.find((tab) => tab.id === activeTabId);
    if (active?.tabType === "table") refreshTab(active.id);
  },
  refreshTree: () => {
    const open = workspaceStore.getState().target;
    if (open) return workspaceStore.getState().refreshTree();
  },
};
