import type { CellValue, ColumnInfo } from "../api/types";
import type { GridExports, WholeRows } from "../data-grid/model/gridExports";
import { PageControls } from "../data-grid/toolbar/PageControls";
import { ColumnsMenu, ExportMenu, SelectionCopies } from "../data-grid/toolbar/ToolbarMenus";
import type { Tab } from "../stores/tabStore";
import { Menu } from "../widgets/Menu";
import { RefreshIcon, SpinnerIcon } from "../widgets/icons";
import { cancelledWithoutRows, formatExecutionTime } from "./resultText";

export interface ResultsToolbarProps {
  tab: Tab;
  columns: ColumnInfo[];
  rows: CellValue[][];
  exports?: GridExports;
  selectedRows: CellValue[][];
  /** The rows as the exports write them: refused when a cell arrived cut. */
  wholeRows?: WholeRows;
  onClearSelection: () => void;
  onExportToFile: () => void;
  onRerun: () => void;
}

/**
 * The grid toolbar in its query form: exports and re-run on the left; time,
 * selection copies, columns and paging on the right. A query's rows name no
 * table, so the selection offers copies only.
 */
export function ResultsToolbar(props: ResultsToolbarProps) {
  const { tab, columns, rows, exports } = props;
  const selected = props.selectedRows.length;
  const time = tab.data?.execution_time_ms;

  return (
    <div className={`grid-toolbar${tab.loading ? " grid-toolbar--loading" : ""}`} role="toolbar" aria-label="Results">
      <ExportMenu exports={exports} onExportToFile={props.onExportToFile} tab={tab} columns={columns} rows={rows} whole={props.wholeRows} />
      <button
        type="button"
        className="btn btn--ghost btn--small"
        aria-label="Re-run query"
        title={tab.loading ? "Running…" : "Re-trigger query"}
        onClick={props.onRerun}
      >
        {tab.loading ? <SpinnerIcon size="0.9rem" /> : <RefreshIcon size="0.9rem" />}
      </button>
      <span className="grid-toolbar__divider" aria-hidden />
      <ColumnsMenu tab={tab} columns={columns} />
      <div className="grid-toolbar__end">
        {time !== null && time !== undefined && (
          <span className="query-toolbar__time" aria-label="Execution time">
            {formatExecutionTime(time)}
          </span>
        )}
        {selected > 0 && (
          <div className="grid-toolbar__selection">
            <span>{selected} selected</span>
            <Menu label="Actions" triggerClassName="btn btn--ghost btn--small" align="end">
              {(close) =>
                exports && (
                  <SelectionCopies exports={exports} tab={tab} columns={columns} rows={props.selectedRows} whole={props.wholeRows} close={close} />
                )
              }
            </Menu>
            <button type="button" className="btn btn--ghost btn--small" onClick={props.onClearSelection}>
              Clear selection
            </button>
          </div>
        )}
        {!(tab.tabType === "query" && cancelledWithoutRows(tab.multi)) && (
          <PageControls tab={tab} total={tab.data?.total_rows ?? rows.length} />
        )}
      </div>
    </div>
  );
}
