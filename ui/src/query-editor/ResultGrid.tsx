import { useMemo, useState } from "react";
import type { CellValue, ColumnInfo } from "../api/types";
import type { CutCells } from "../data-grid/model/cutCells";
import { GridBody } from "../data-grid/grid/GridBody";
import { RowDetail } from "../data-grid/grid/RowDetail";
import { selectionKey } from "../data-grid/model/selection";
import { selectedIn, selectionStore } from "../data-grid/selectionStore";
import { emptyOverlay, type GridOverlay } from "../pending-changes/overlay";

const NO_OVERLAY: GridOverlay = emptyOverlay();
const NONE = {};
const ignore = () => {};

/** The keys a query tab's rows are selected under: their positions (a result row has no locator). */
export const resultRowKeys = (count: number) => Array.from({ length: count }, (_, i) => selectionKey({}, i));

export interface ResultGridProps {
  connectionId: string;
  dbType: string;
  /** The tab whose selection the grid shows; lists of several results select nothing. */
  selectionTab: string | null;
  columns: ColumnInfo[];
  rows: CellValue[][];
  /** The cells that arrived cut; a result's rows cannot be read again, so they stay cut. */
  cuts?: CutCells;
  hiddenColumns: readonly string[];
}

/** A result set in the grid's read-only form: nothing is edited or staged from a query. */
export function ResultGrid({ connectionId, dbType, selectionTab, columns, rows, cuts, hiddenColumns }: ResultGridProps) {
  const [detailRow, setDetailRow] = useState<number | null>(null);
  const selected = selectionStore((state) => (selectionTab ? selectedIn(state, selectionTab) : selectedIn(state, "")));
  const rowKeys = useMemo(() => resultRowKeys(rows.length), [rows.length]);
  const locators = useMemo(() => rows.map(() => ({})), [rows]);
  return (
    <>
      <GridBody
        connectionId={connectionId}
        dbType={dbType}
        schema=""
        table=""
        tabKind="query"
        columns={columns}
        rows={rows}
        overlay={NO_OVERLAY}
        hiddenColumns={hiddenColumns}
        readOnly
        locators={locators}
        rowKeys={rowKeys}
        selected={selected}
        onToggleRow={(key) => selectionTab && selectionStore.getState().toggle(selectionTab, key)}
        onToggleAll={() =>
          selectionTab &&
          selectionStore.getState().setAll(selectionTab, rowKeys.every((key) => selected.has(key)) ? [] : rowKeys)
        }
        enumLabels={NONE}
        fkChoices={NONE}
        onViewRow={setDetailRow}
        onOpenReferenced={ignore}
        cuts={cuts}
      />
      {detailRow !== null && rows[detailRow] && (
        <RowDetail
          columns={columns}
          row={rows[detailRow]!}
          cutLength={cuts && ((column) => cuts.lengthOf(detailRow, column))}
          onClose={() => setDetailRow(null)}
        />
      )}
    </>
  );
}
