import { DatabasePicker } from "../workspace/DatabasePicker";
import { SchemaPicker } from "../workspace/SchemaPicker";
import { tabStore } from "../stores/tabStore";
import { diagramStore } from "./diagramStore";
import { ExportMenu, type ExportMenuProps } from "./ExportMenu";
import { workspaceStore } from "../stores/workspaceStore";

export interface VisualizerToolbarProps extends ExportMenuProps {
  connectionId: string;
  exportError: string | null;
}

export function VisualizerToolbar({ connectionId, exportError, exporting, onExport }: VisualizerToolbarProps) {
  const showDatabases = workspaceStore((state) => state.databases.length > 1);
  const showSchemas = workspaceStore((state) => state.schemas.length > 0);
  const tableCount = diagramStore((state) => state.tableCount);
  return (
    <div className="diagram-toolbar" role="toolbar" aria-label="Diagram">
      {showDatabases && <DatabasePicker />}
      {showSchemas && <SchemaPicker connectionId={connectionId} />}
      <div className="diagram-toolbar__spacer" />
      <span className="diagram-toolbar__count">{`${tableCount} ${tableCount === 1 ? "table" : "tables"}`}</span>
      <button type="button" className="btn btn--ghost btn--small" onClick={() => void diagramStore.getState().reload()}>
        Reset Layout
      </button>
      {exportError !== null && (
        <span className="diagram-toolbar__error" role="alert">
          {`Export failed: ${exportError}`}
        </span>
      )}
      <ExportMenu exporting={exporting} onExport={onExport} />
    </div>
  );
}
