import type { CellValue, ColumnInfo } from "../../api/types";
import { tabStore, type Tab } from "../../stores/tabStore";
import { Menu, MenuItem, MenuSeparator } from "../../widgets/Menu";
import { CheckIcon, ClockIcon, PlusIcon, RefreshIcon, SpinnerIcon } from "../../widgets/icons";
import { REFRESH_CHOICES, refreshLabel } from "../autoRefresh";
import { cancelPage } from "../pageLoader";
import { FilterPopover } from "./FilterPopover";
import type { GridExports, WholeRows } from "../model/gridExports";
import { PageControls } from "./PageControls";
import { ColumnsMenu, ExportMenu, SelectionCopies } from "./ToolbarMenus";
import { SortPopover } from "./SortPopover";

export interface ToolbarProps {
  tab: Tab;
  columns: ColumnInfo[];
  /** The loaded rows as received, for exports. */
  rows: CellValue[][];
  canInsert: boolean;
  onInsert: () => void;
  refreshInterval: number;
  onRefreshInterval: (ms: number) => void;
  exports?: GridExports;
  /** Opens the dialog that writes the table's whole result to a file. */
  onExportToFile?: () => void;
  selectedRows: CellValue[][];
  /** Reads the cut cells of loaded rows whole, for the exports and copies. */
  wholeRows?: WholeRows;
  onDeleteSelected?: () => void;
  onClearSelection: () => void;
}

/** The table tab's toolbar: insert, refresh, rules and export on the left; selection, columns and paging on the right. */
export function Toolbar(props: ToolbarProps) {
  const { tab, columns, exports } = props;
  const store = tabStore.getState();
  const total = tab.data?.total_rows ?? props.rows.length;
  const selected = props.selectedRows.length;

  return (
    <div className={`grid-toolbar${tab.loading ? " grid-toolbar--loading" : ""}`} role="toolbar" aria-label="Table">
      {props.canInsert && (
        <button type="button" className="btn btn--ghost btn--small" onClick={props.onInsert}>
          <PlusIcon size="0.9rem" />
          Insert row
        </button>
      )}
      <button
        type="button"
        className="btn btn--ghost btn--small"
        aria-label="Refresh table"
        title={tab.loading ? "Refreshing…" : "Refresh"}
        onClick={() => store.refreshTab(tab.id)}
      >
        {tab.loading ? <SpinnerIcon size="0.9rem" className="spin" /> : <RefreshIcon size="0.9rem" />}
      </button>
      {tab.loading && (
        <button type="button" className="btn btn--ghost btn--small" onClick={() => cancelPage(tab.id)}>
          Cancel
        </button>
      )}
      <Menu
        label={
          <span title={`Auto-refresh: ${refreshLabel(props.refreshInterval)}`} className="grid-toolbar__auto">
            <ClockIcon size="0.9rem" />
            {props.refreshInterval > 0 && refreshLabel(props.refreshInterval)}
          </span>
        }
        ariaLabel="Auto-refresh"
        triggerClassName="btn btn--ghost btn--small"
      >
        {(close) =>
          REFRESH_CHOICES.map(([ms, label]) => (
            <MenuItem
              key={ms}
              icon={ms === props.refreshInterval ? <CheckIcon size="0.8rem" /> : undefined}
              onSelect={() => {
                props.onRefreshInterval(ms);
                close();
              }}
            >
              {label}
            </MenuItem>
          ))
        }
      </Menu>
      <span className="grid-toolbar__divider" aria-hidden />
      <FilterPopover columns={columns} rules={tab.filterRules} onChange={(rules) => store.setFilterRules(tab.id, rules)} />
      <SortPopover columns={columns} rules={tab.sortRules} onChange={(rules) => store.setSortRules(tab.id, rules)} />
      <ExportMenu exports={exports} onExportToFile={props.onExportToFile} tab={tab} columns={columns} rows={props.rows} whole={props.wholeRows} />
      {/* The right-hand group: it wraps below the left one when the window is narrow, and the
          page buttons inside it stay together and in view. */}
      <div className="grid-toolbar__end">
        {selected > 0 && (
          <div className="grid-toolbar__selection">
            <span>{selected} selected</span>
            <Menu label="Actions" triggerClassName="btn btn--ghost btn--small" align="end">
              {(close) => (
                <>
                  {exports && (
                    <SelectionCopies exports={exports} tab={tab} columns={columns} rows={props.selectedRows} whole={props.wholeRows} close={close} />
                  )}
                  {props.onDeleteSelected && (
                    <>
                      <MenuSeparator />
                      <MenuItem
                        danger
                        onSelect={() => {
                          close();
                          props.onDeleteSelected!();
                        }}
                      >
                        Delete selected rows
                      </MenuItem>
                    </>
                  )}
                </>
              )}
            </Menu>
            <button type="button" className="btn btn--ghost btn--small" onClick={props.onClearSelection}>
              Clear selection
            </button>
          </div>
        )}
        <ColumnsMenu tab={tab} columns={columns} align="end" />
        <PageControls tab={tab} total={total} />
      </div>
    </div>
  );
}
