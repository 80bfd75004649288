import type { CellValue, ColumnInfo } from "../api/types";
import { EXPORT_ENTRIES, exportedText, type GridExports } from "../data-grid/gridExports";
import { PageControls } from "../data-grid/PageControls";
import { errorText } from "../shell/errorText";
import { tabStore, type Tab } from "../stores/tabStore";
import { toastStore } from "../stores/toastStore";
import { Menu, MenuItem, MenuSeparator } from "../widgets/Menu";
import { CheckIcon, DownloadIcon, EyeIcon, RefreshIcon, SpinnerIcon } from "../widgets/icons";
import { formatExecutionTime } from "./resultText";

export interface ResultsToolbarProps {
  tab: Tab;
  columns: ColumnInfo[];
  rows: CellValue[][];
  exports?: GridExports;
  selectedRows: CellValue[][];
  onClearSelection: () => void;
  onExportToFile: () => void;
  onRerun: () => void;
}

const notify = (message: string, type: "success" | "error") => toastStore.getState().notify(message, type);

/**
 * The grid toolbar in its query form: exports and re-run on the left; time,
 * selection copies, columns and paging on the right. A query's rows name no
 * table, so the selection offers copies only.
 */
export function ResultsToolbar(props: ResultsToolbarProps) {
  const { tab, columns, rows, exports } = props;
  const store = tabStore.getState();
  const selected = props.selectedRows.length;
  const time = tab.data?.execution_time_ms;

  const runExport = async (format: (typeof EXPORT_ENTRIES)[number][0], label: string) => {
    try {
      await exports!.exportRows(rows, columns, format, tab.table);
      notify(exportedText(rows.length, label), "success");
    } catch (reason) {
      notify(`Export failed: ${errorText(reason)}`, "error");
    }
  };

  return (
    <div className={`grid-toolbar${tab.loading ? " grid-toolbar--loading" : ""}`} role="toolbar" aria-label="Results">
      <Menu
        label={
          <>
            <DownloadIcon size="0.9rem" />
            Export
          </>
        }
        triggerClassName="btn btn--ghost btn--small"
      >
        {(close) => (
          <>
            {exports &&
              EXPORT_ENTRIES.map(([format, label]) => (
                <MenuItem key={format} onSelect={() => (close(), void runExport(format, label))}>
                  {label}
                </MenuItem>
              ))}
            {exports && <MenuSeparator />}
            <MenuItem onSelect={() => (close(), props.onExportToFile())}>Export all rows to file…</MenuItem>
          </>
        )}
      </Menu>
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
      <span title="Show/hide columns">
        <Menu label={<EyeIcon size="0.9rem" />} ariaLabel="Toggle columns" triggerClassName="btn btn--ghost btn--small">
          {() => (
            <>
              <div className="menu__heading">Visible columns</div>
              {columns.map((column) => (
                <MenuItem
                  key={column.name}
                  icon={tab.hiddenColumns.includes(column.name) ? <span className="menu__blank" /> : <CheckIcon size="0.8rem" />}
                  onSelect={() => store.toggleHiddenColumn(tab.id, column.name)}
                >
                  {column.name}
                </MenuItem>
              ))}
            </>
          )}
        </Menu>
      </span>
      <span className="grid-toolbar__spacer" />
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
                <>
                  <MenuItem onSelect={() => (close(), void exports.copyRowsJson(columns, props.selectedRows))}>
                    Copy as JSON
                  </MenuItem>
                  <MenuItem onSelect={() => (close(), void exports.copyRowsCsv(columns, props.selectedRows))}>
                    Copy as CSV
                  </MenuItem>
                  <MenuItem
                    onSelect={() => (close(), void exports.copyRowsSqlInsert(tab.schema, tab.table, columns, props.selectedRows))}
                  >
                    Copy as SQL INSERT
                  </MenuItem>
                </>
              )
            }
          </Menu>
          <button type="button" className="btn btn--ghost btn--small" onClick={props.onClearSelection}>
            Clear selection
          </button>
        </div>
      )}
      <PageControls tab={tab} total={tab.data?.total_rows ?? rows.length} />
    </div>
  );
}
