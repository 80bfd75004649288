import { tabStore } from "../stores/tabStore";
import type { Capabilities } from "./capabilities";
import { explorerStore, visibleTables } from "./explorerStore";
import type { MenuDialog } from "./tableMenuEntries";
import { TableRow } from "./TableRow";
import { workspaceStore } from "../stores/workspaceStore";

export interface TableListProps {
  connectionId: string;
  capabilities: Capabilities;
  showDialog: (dialog: MenuDialog) => void;
}

export function TableList({ connectionId, capabilities, showDialog }: TableListProps) {
  const tables = workspaceStore((state) => state.tables);
  const currentSchema = workspaceStore((state) => state.currentSchema);
  const loading = workspaceStore((state) => state.schemaTreeLoading);
  const filter = explorerStore((state) => state.filterText);
  const shown = visibleTables(tables, currentSchema, filter);
  if (shown.length === 0) {
    return (
      <div className="viewer-explorer__loading" role="status">
        {loading ? "Loading…" : "No tables"}
      </div>
    );
  }
  return (
    <ul className="viewer-tables" aria-label="Tables">
      {shown.map((table) => (
        <TableRow
          key={`${table.schema}.${table.name}`}
          connectionId={connectionId}
          table={table}
          capabilities={capabilities}
          showDialog={showDialog}
        />
      ))}
    </ul>
  );
}
