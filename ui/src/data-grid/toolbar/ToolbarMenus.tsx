import type { CellValue, ColumnInfo } from "../../api/types";
import { errorText } from "../../shell/errorText";
import { tabStore, type Tab } from "../../stores/tabStore";
import { toastStore } from "../../stores/toastStore";
import { Menu, MenuItem, MenuSeparator } from "../../widgets/Menu";
import { CheckIcon, DownloadIcon, EyeIcon } from "../../widgets/icons";
import { EXPORT_ENTRIES, exportedText, type GridExports, type WholeRows } from "../model/gridExports";

// The menus that the table toolbar and the query results toolbar share.

const notify = (message: string, type: "success" | "error") => toastStore.getState().notify(message, type);

interface RowsProps {
  exports: GridExports;
  tab: Tab;
  columns: ColumnInfo[];
  rows: CellValue[][];
  /** The rows with their cut cells read whole; the rows as they are when none arrived cut. */
  whole?: WholeRows;
  close: () => void;
}

/**
 * The toolbar's Export menu: the loaded rows in each format, and every row of the query or table
 * through the export dialog where the toolbar offers it. Nothing is drawn when neither is.
 */
type ExportMenuProps = Omit<RowsProps, "close" | "exports"> & { exports?: GridExports; onExportToFile?: () => void };

export function ExportMenu({ exports, onExportToFile, ...rows }: ExportMenuProps) {
  if (!exports && !onExportToFile) return null;
  return (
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
          {exports && <ExportEntries exports={exports} {...rows} close={close} />}
          {exports && onExportToFile && <MenuSeparator />}
          {onExportToFile && <MenuItem onSelect={() => (close(), onExportToFile())}>Export all rows to file…</MenuItem>}
        </>
      )}
    </Menu>
  );
}

/** One entry per file format for the loaded rows; a cancelled save dialog reports nothing. */
export function ExportEntries({ exports, tab, columns, rows, whole, close }: RowsProps) {
  const run = async (format: (typeof EXPORT_ENTRIES)[number][0], label: string) => {
    try {
      const written = whole ? await whole(rows) : rows;
      if ((await exports.exportRows(written, columns, format, tab.table)) === false) return;
      notify(exportedText(rows.length, label), "success");
    } catch (reason) {
      notify(`Export failed: ${errorText(reason)}`, "error");
    }
  };
  return (
    <>
      {EXPORT_ENTRIES.map(([format, label]) => (
        <MenuItem key={format} onSelect={() => (close(), void run(format, label))}>
          {label}
        </MenuItem>
      ))}
    </>
  );
}

/** The three clipboard copies of the selected rows. */
export function SelectionCopies({ exports, tab, columns, rows, whole, close }: RowsProps) {
  // Read in the press's own handling, so that the clipboard still takes the text once it is there.
  const picked = () => {
    if (!whole) return rows;
    const reading = whole(rows);
    reading.catch((reason: unknown) => notify(`Copy failed: ${errorText(reason)}`, "error"));
    return reading;
  };
  return (
    <>
      <MenuItem onSelect={() => (close(), void exports.copyRowsJson(columns, picked()))}>Copy as JSON</MenuItem>
      <MenuItem onSelect={() => (close(), void exports.copyRowsCsv(columns, picked()))}>Copy as CSV</MenuItem>
      <MenuItem onSelect={() => (close(), void exports.copyRowsSqlInsert(tab.schema, tab.table, columns, picked()))}>
        Copy as SQL INSERT
      </MenuItem>
    </>
  );
}

/** The eye menu that shows or hides each column of the tab. */
export function ColumnsMenu({ tab, columns, align }: { tab: Tab; columns: ColumnInfo[]; align?: "end" }) {
  const store = tabStore.getState();
  return (
    <span title="Show/hide columns">
      <Menu label={<EyeIcon size="0.9rem" />} ariaLabel="Toggle columns" triggerClassName="btn btn--ghost btn--small" align={align}>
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
  );
}
