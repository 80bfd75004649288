import { useEffect, useMemo, useRef, useState } from "react";
import { ConnectionEditDialog } from "../connection-form/ConnectionEditDialog";
import { ImportDialog } from "../data-import";
import { catalogStore } from "../stores/catalogStore";
import { tabStore } from "../stores/tabStore";
import { ConfirmDialog } from "../widgets/ConfirmDialog";
import { DependenciesDialog, DependentsView } from "../forms/DependenciesDialog";
import { MaintenanceDialog } from "../object-dialogs/MaintenanceDialog";
import { SchemaMenu } from "../object-dialogs/SchemaMenu";
import { createTableOpening } from "../table-form/explorerForms";
import { EditIcon, PlusIcon, SearchIcon, XIcon } from "../widgets/icons";
import { capabilitiesOf } from "../workspace/capabilities";
import { DatabasePicker } from "../workspace/DatabasePicker";
import { explorerStore } from "../workspace/explorerStore";
import { WidthHandle } from "../workspace/WidthHandle";
import { RefreshButton } from "../workspace/RefreshButton";
import { SchemaPicker } from "../workspace/SchemaPicker";
import { TableList } from "./TableList";
import type { MenuDialog } from "./tableMenuEntries";
import { workspaceStore } from "../stores/workspaceStore";

// An empty filter that loses the focus hides again after this long (a click on the clear
// button or the search toggle lands first).
const FILTER_HIDE_MS = 150;

function PickerRow({ connectionId }: { connectionId: string }) {
  const databases = workspaceStore((state) => state.databases.length);
  const schemas = workspaceStore((state) => state.schemas.length);
  const loading = workspaceStore((state) => state.schemaTreeLoading);
  const showDatabases = databases > 1;
  const showSchemas = schemas > 1 || loading;
  if (!showDatabases && !showSchemas) return null;
  return (
    <div className="viewer-pickers">
      {showDatabases && <DatabasePicker />}
      {showSchemas && <SchemaPicker connectionId={connectionId} />}
      <SchemaMenu connectionId={connectionId} />
    </div>
  );
}

function FilterField() {
  const text = explorerStore((state) => state.filterText);
  const hideTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(hideTimer.current), []);
  return (
    <div className="viewer-filter">
      <input
        type="search"
        className="viewer-filter__input"
        placeholder="Filter tables…"
        aria-label="Filter tables"
        autoFocus
        value={text}
        onChange={(event) => explorerStore.getState().setFilterText(event.target.value)}
        onFocus={() => clearTimeout(hideTimer.current)}
        onBlur={(event) => {
          if (event.target.value !== "") return;
          hideTimer.current = setTimeout(() => {
            if (explorerStore.getState().filterText === "") explorerStore.getState().showFilter(false);
          }, FILTER_HIDE_MS);
        }}
      />
      {text !== "" && (
        <button
          type="button"
          className="viewer-tool"
          aria-label="Clear filter"
          onClick={() => explorerStore.getState().setFilterText("")}
        >
          <XIcon size="0.8rem" />
        </button>
      )}
    </div>
  );
}

/**
 * The confirmation of a staged change of a whole table. With dependents, the dependencies dialog
 * lies beneath it: confirming stages the change and closes both; cancelling the confirmation
 * uncovers the dependencies dialog, whose Proceed and Cancel both close it, staging nothing.
 */
function StagingConfirmation({ dialog, onClose }: { dialog: Extract<MenuDialog, { kind: "confirm" }>; onClose: () => void }) {
  const [asking, setAsking] = useState(true);
  const { dependents } = dialog;
  return (
    <>
      {dependents && <DependenciesDialog dependents={dependents} onCancel={onClose} onProceed={onClose} />}
      {asking && (
        <ConfirmDialog
          title={dialog.title}
          message={dialog.message}
          confirmLabel={dialog.confirmLabel}
          confirmStyle="danger"
          onConfirm={() => {
            onClose();
            dialog.onConfirm();
          }}
          onCancel={dependents ? () => setAsking(false) : onClose}
        />
      )}
    </>
  );
}

function MenuDialogs({
  connectionId,
  dialog,
  onClose,
}: {
  connectionId: string;
  dialog: MenuDialog | null;
  onClose: () => void;
}) {
  if (dialog?.kind === "maintenance") {
    return <MaintenanceDialog connectionId={connectionId} table={dialog.table} action={dialog.action} onClose={onClose} />;
  }
  if (dialog?.kind === "import") {
    return (
      <ImportDialog
        open
        schema={dialog.table.schema}
        table={dialog.table.name}
        columns={dialog.columns}
        onClose={onClose}
      />
    );
  }
  if (dialog?.kind === "confirm") return <StagingConfirmation dialog={dialog} onClose={onClose} />;
  if (dialog?.kind === "dependencies") {
    return <DependentsView dependents={dialog.dependents} onClose={onClose} />;
  }
  return null;
}

/** The workspace's side panel: the tables of the current database and schema. */
export function Explorer({ connectionId }: { connectionId: string }) {
  const connection = catalogStore((state) => state.connections.find((c) => c.id === connectionId));
  const capabilities = useMemo(() => capabilitiesOf(connection?.db_type), [connection?.db_type]);
  const loading = workspaceStore((state) => state.schemaTreeLoading);
  const filterShown = explorerStore((state) => state.filterShown);
  const width = explorerStore((state) => state.width);
  const [editing, setEditing] = useState(false);
  const [dialog, setDialog] = useState<MenuDialog | null>(null);

  return (
    <aside className="viewer-explorer" aria-label="Explorer" aria-busy={loading} style={{ width }}>
      <div className="viewer-explorer__header">
        <h2 className="viewer-explorer__title">Tables</h2>
        <button
          type="button"
          className="viewer-tool"
          aria-label="Edit Connection"
          title="Edit Connection"
          disabled={!connection}
          onClick={() => setEditing(true)}
        >
          <EditIcon size="0.9rem" />
        </button>
        <RefreshButton connectionId={connectionId} />
        {capabilities.tableManagement && (
          <button
            type="button"
            className="viewer-tool"
            aria-label="Create Table"
            title="Create Table"
            onClick={() => tabStore.getState().openFormTab(createTableOpening(workspaceStore.getState().currentSchema))}
          >
            <PlusIcon size="0.9rem" />
          </button>
        )}
        <button
          type="button"
          className="viewer-tool"
          aria-label="Search Tables"
          title="Search Tables"
          aria-pressed={filterShown}
          onClick={() => explorerStore.getState().showFilter(!filterShown)}
        >
          <SearchIcon size="0.9rem" />
        </button>
      </div>
      {filterShown && <FilterField />}
      <PickerRow connectionId={connectionId} />
      <TableList connectionId={connectionId} capabilities={capabilities} showDialog={setDialog} />
      <WidthHandle />
      <MenuDialogs connectionId={connectionId} dialog={dialog} onClose={() => setDialog(null)} />
      {editing && connection && (
        <ConnectionEditDialog connection={connection} open onClose={() => setEditing(false)} onSaved={() => {}} />
      )}
    </aside>
  );
}
