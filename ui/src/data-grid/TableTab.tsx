import { useMemo, useState } from "react";
import type { CellValue } from "../api/types";
import { gridOverlay } from "../pending-changes/overlay";
import { ExportDialog } from "../export-dialog/ExportDialog";
import { selectAllFrom } from "../export-dialog/exportTarget";
import { changesStore } from "../stores/changesStore";
import { tabStore, type Tab } from "../stores/tabStore";
import { cutCellsOf, locatorUnlessCut, seenRow, tableWholeValue, wholeRows } from "./model/cutCells";
import { GridBody } from "./grid/GridBody";
import type { GridExports } from "./model/gridExports";
import { RowDetail } from "./grid/RowDetail";
import { deletionFor, selectionKey } from "./model/selection";
import { selectedIn, selectionStore } from "./selectionStore";
import { Toolbar } from "./toolbar/Toolbar";
import { useEditorLookups } from "./useEditorLookups";

export interface TableTabProps {
  tab: Tab;
  dbType: string;
  /** Views and materialized views: nothing is staged from them. */
  readOnly: boolean;
  refreshInterval: number;
  onRefreshInterval: (ms: number) => void;
  exports?: GridExports;
}

const NO_ROWS: CellValue[][] = [];

/** One table tab: its alert line, toolbar and grid over the page the loader holds for it. */
export function TableTab({ tab, dbType, readOnly, refreshInterval, onRefreshInterval, exports }: TableTabProps) {
  const queue = changesStore((state) => state.changesQueue);
  const selected = selectionStore((state) => selectedIn(state, tab.id));
  const [detailRow, setDetailRow] = useState<number | null>(null);
  const [exportingToFile, setExportingToFile] = useState(false);
  const target = tab.target;
  const columns = tab.data?.columns ?? [];
  const rows = tab.data?.rows ?? NO_ROWS;
  const lookups = useEditorLookups(
    { connectionId: target.connectionId, tabId: tab.id, schema: tab.schema, table: tab.table, engine: dbType },
    tab.data ? columns : null,
    !readOnly,
  );

  const cuts = useMemo(() => cutCellsOf(tab.data?.cut_cells), [tab.data]);
  // A row whose key arrived cut cannot be found again by it: it has no locator.
  const locators = useMemo(
    () => rows.map((_, i) => locatorUnlessCut(columns, rows, i, cuts, dbType)),
    [rows, columns, dbType, cuts],
  );
  const wholeValue = useMemo(
    () => tableWholeValue({ connectionId: target.connectionId, schema: tab.schema, table: tab.table }, columns, (row) => locators[row]!),
    [target.connectionId, tab.schema, tab.table, columns, locators],
  );
  const readWholeRows = (picked: CellValue[][]) =>
    wholeRows(picked, picked.map((row) => rows.indexOf(row)), cuts, wholeValue);
  const rowKeys = useMemo(() => locators.map((locator, i) => selectionKey(locator, i)), [locators]);
  const overlay = useMemo(
    () => gridOverlay(queue, { schema: tab.schema, table: tab.table, target, dbType }, columns, rows),
    [queue, tab.schema, tab.table, target, dbType, columns, rows],
  );
  const selectedPositions = rowKeys.flatMap((key, i) => (selected.has(key) ? [i] : []));

  const insertRow = () => {
    // Nothing set: every column takes its default until a cell is edited.
    changesStore.getState().addChange({
      type: "insert",
      schema: tab.schema,
      table: tab.table,
      primaryKey: {},
      newData: {},
      description: `Insert row into ${tab.table}`,
    });
    tabStore.getState().setActiveTab(tab.id);
  };
  // One action, however many rows: the queue shows and reverts it as one.
  const deleteRows = (positions: readonly number[]) => {
    changesStore.getState().addChanges(
      positions.map((i) => ({
        type: "delete",
        schema: tab.schema,
        table: tab.table,
        primaryKey: locators[i]!,
        // The row as seen: one located by its position is deleted only while it still holds it.
        oldData: seenRow(columns, rows[i]!, i, cuts),
        description: `Delete row from ${tab.table}`,
      })),
    );
    selectionStore.getState().clear();
  };
  const deleteSelected = () => deleteRows(selectedPositions);
  const deleteFromGrid = (row: number) => {
    const deletion = deletionFor(row, overlay.newRows.length, selectedPositions, overlay.deletedRows);
    if (deletion?.kind === "new") changesStore.getState().removeChange(overlay.newRows[deletion.index]!.changeId);
    else if (deletion) deleteRows(deletion.positions);
  };
  const openReferenced = (schema: string, table: string, column: string, value: string) => {
    const store = tabStore.getState();
    const id = store.openTab(schema, table);
    store.setColumnFilter(id, column, value);
  };

  return (
    <div className="table-tab">
      {tab.error && (
        <div className="table-tab__error" role="alert">
          {tab.error}
        </div>
      )}
      <Toolbar
        tab={tab}
        columns={columns}
        rows={rows}
        canInsert={!readOnly}
        onInsert={insertRow}
        refreshInterval={refreshInterval}
        onRefreshInterval={onRefreshInterval}
        exports={exports}
        onExportToFile={() => setExportingToFile(true)}
        selectedRows={selectedPositions.map((i) => rows[i]!)}
        wholeRows={readWholeRows}
        onDeleteSelected={readOnly ? undefined : deleteSelected}
        onClearSelection={() => selectionStore.getState().clear()}
      />
      <div className="table-tab__body">
        <GridBody
          connectionId={target.connectionId}
          dbType={dbType}
          schema={tab.schema}
          table={tab.table}
          tabKind="table"
          columns={columns}
          rows={rows}
          overlay={overlay}
          hiddenColumns={tab.hiddenColumns}
          readOnly={readOnly}
          locators={locators}
          rowKeys={rowKeys}
          selected={selected}
          onToggleRow={(key) => selectionStore.getState().toggle(tab.id, key)}
          onToggleAll={() =>
            selectionStore.getState().setAll(tab.id, rowKeys.every((key) => selected.has(key)) ? [] : rowKeys)
          }
          enumLabels={lookups.enumLabels}
          fkChoices={lookups.fkChoices}
          onViewRow={setDetailRow}
          onOpenReferenced={openReferenced}
          sortRules={tab.sortRules}
          cuts={cuts}
          wholeValue={wholeValue}
          onDeleteRows={readOnly ? undefined : deleteFromGrid}
        />
        {detailRow !== null && rows[detailRow] && (
          <RowDetail
            columns={columns}
            row={rows[detailRow]!}
            cutLength={(column) => cuts.lengthOf(detailRow, column)}
            wholeValue={(column) => wholeValue(detailRow, column)}
            onClose={() => setDetailRow(null)}
          />
        )}
      </div>
      {exportingToFile && (
        <ExportDialog
          connectionId={target.connectionId}
          query={selectAllFrom(tab.schema, tab.table, dbType)}
          onClose={() => setExportingToFile(false)}
        />
      )}
    </div>
  );
}
