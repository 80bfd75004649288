export { QueryWorkspace, NewQueryTabButton } from "./QueryWorkspace";
export { loadIntoEditor, runFromHistory } from "./queryTabs";
