export { QueriesSidebar, NO_TAB_TEXT, PANEL_WIDTH } from "./QueriesView";
export { QueriesPanel } from "./QueriesPanel";
export { HistoryPopover } from "./HistoryPopover";
export { useHistoryScope } from "./useQueryLists";
