export { QueryWorkspace, NewQueryTabButton } from "./QueryWorkspace";
export { loadIntoEditor, requestCloseTab, runFromHistory } from "./queryTabs";
