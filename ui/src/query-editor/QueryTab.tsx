import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { CellValue } from "../api/types";
import type { GridExports } from "../data-grid/model/gridExports";
import { selectedIn, selectionStore } from "../data-grid/selectionStore";
import { ExportDialog } from "../export-dialog/ExportDialog";
import { SqlEditor } from "../sql-editor/SqlEditor";
import type { SqlEditorController } from "../sql-editor/types";
import { tabOn, tabStore, type QueryTab as QueryTabRecord } from "../stores/tabStore";
import { AlertIcon } from "../widgets/icons";
import { SaveQueryDialog } from "./QueryDialogs";
import {
  attachEditor,
  cancelRun,
  currentText,
  formatTab,
  loadIntoEditor,
  requestRun,
  rerun,
  runFromHistory,
} from "./queryTabs";
import { QueryToolbar } from "./QueryToolbar";
import { cutCellsOf, wholeRows } from "../data-grid/model/cutCells";
import { ResultGrid, resultRowKeys } from "./ResultGrid";
import { ResultList } from "./ResultList";
import { ResultsArea } from "./ResultsArea";
import { ResultsToolbar } from "./ResultsToolbar";
import { showsResultList } from "./resultText";

// The store follows the editor this long after the last keystroke.
export const QUERY_STORE_DELAY_MS = 300;
const NO_ROWS: CellValue[][] = [];

export interface QueryTabProps {
  tab: QueryTabRecord;
  dbType: string;
  exports?: GridExports;
}

/** One query tab: the editor and its toolbar over the results of the last run. */
export function QueryTab({ tab, dbType, exports }: QueryTabProps) {
  const connectionId = tab.target.connectionId;
  const [dialog, setDialog] = useState<"save" | "export" | null>(null);
  const [exportText, setExportText] = useState("");
  const view = useRef<HTMLDivElement>(null);
  const [viewHeight, setViewHeight] = useState(() => window.innerHeight);
  const selected = selectionStore((state) => selectedIn(state, tab.id));
  const rows = tab.data?.rows ?? NO_ROWS;
  const columns = tab.data?.columns ?? [];
  const rowKeys = useMemo(() => resultRowKeys(rows.length), [rows.length]);
  const selectedRows = rowKeys.flatMap((key, i) => (selected.has(key) ? [rows[i]!] : []));
  const cuts = useMemo(() => cutCellsOf(tab.data?.cut_cells), [tab.data]);
  // A result's rows cannot be read again: rows with a cut cell are refused by the exports.
  const readWholeRows = (picked: CellValue[][]) =>
    wholeRows(picked, picked.map((row) => rows.indexOf(row)), cuts, undefined);

  // The text reaches the store a moment after typing stops, and at once when the tab goes.
  const pending = useRef<{ timer?: ReturnType<typeof setTimeout>; read?: () => string }>({});
  const flush = () => {
    const { timer, read } = pending.current;
    clearTimeout(timer);
    if (read) tabStore.getState().setTabQuery(tab.id, read());
    pending.current = {};
  };
  useEffect(() => flush, []);
  const onChange = (read: () => string) => {
    clearTimeout(pending.current.timer);
    pending.current = { read, timer: setTimeout(flush, QUERY_STORE_DELAY_MS) };
  };
  const onReady = (controller: SqlEditorController | null) => {
    attachEditor(tab.id, controller);
    // A text set while the editor's chunk was still loading is in the store only.
    const open = tabOn(tab.id, tab.target);
    const stored = open?.tabType === "query" ? open.query : "";
    if (controller && controller.getText() !== stored) controller.setText(stored);
  };

  useLayoutEffect(() => {
    const element = view.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => setViewHeight(element.clientHeight || window.innerHeight));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  return (
    <div className="query-tab" ref={view}>
      <QueryToolbar
        connectionId={connectionId}
        dbType={dbType}
        loading={tab.loading}
        canSave={tab.query.trim() !== ""}
        onRun={requestRun}
        onCancel={() => void cancelRun(tab.id)}
        onFormat={() => void formatTab(tab.id, dbType)}
        onSave={() => setDialog("save")}
        onLoad={loadIntoEditor}
        onRunFromHistory={runFromHistory}
      />
      <div className="query-tab__editor">
        <SqlEditor
          initialText={tab.query}
          engine={dbType}
          onChange={onChange}
          onRun={requestRun}
          onReady={onReady}
          ariaLabel="SQL query"
        />
      </div>
      {tab.error && (
        <div className="query-tab__error" role="alert" title={tab.error}>
          <AlertIcon size="0.9rem" />
          <span>{tab.error}</span>
        </div>
      )}
      <ResultsArea
        viewHeight={viewHeight}
        toolbar={
          tab.data && (
            <ResultsToolbar
              tab={tab}
              columns={columns}
              rows={rows}
              exports={exports}
              selectedRows={selectedRows}
              wholeRows={readWholeRows}
              onClearSelection={() => selectionStore.getState().clear()}
              onExportToFile={() => {
                setExportText(currentText(tab.id));
                setDialog("export");
              }}
              onRerun={() => rerun(tab.id)}
            />
          )
        }
      >
        <div className="query-tab__results">
          {showsResultList(tab.multi) ? (
            <ResultList connectionId={connectionId} dbType={dbType} multi={tab.multi!} hiddenColumns={tab.hiddenColumns} />
          ) : (
            <ResultGrid
              connectionId={connectionId}
              dbType={dbType}
              selectionTab={tab.id}
              columns={columns}
              rows={rows}
              cuts={cuts}
              hiddenColumns={tab.hiddenColumns}
            />
          )}
        </div>
      </ResultsArea>
      {dialog === "save" && (
        <SaveQueryDialog
          connectionId={connectionId}
          readText={() => currentText(tab.id)}
          onSaved={(text) => tabStore.getState().markQuerySaved(tab.id, text)}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === "export" && (
        <ExportDialog connectionId={connectionId} query={exportText} onClose={() => setDialog(null)} />
      )}
    </div>
  );
}
