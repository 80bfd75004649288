import type { MultiQueryResult } from "../api/types";
import { cutCellsOf } from "../data-grid/model/cutCells";
import { ResultGrid } from "./ResultGrid";
import { noticeText, resultGridHeight, resultHeader } from "./resultText";

export interface ResultListProps {
  connectionId: string;
  dbType: string;
  multi: MultiQueryResult;
  hiddenColumns: readonly string[];
}

/** Every result set of a run under its own header, then every notice. */
export function ResultList({ connectionId, dbType, multi, hiddenColumns }: ResultListProps) {
  return (
    <div className="result-list">
      {multi.result_sets.map((result, index) => (
        <section key={index} className="result-list__set" aria-label={`Result ${index + 1}`}>
          <h3 className="result-list__header">{resultHeader(index, result.total_rows)}</h3>
          <div className="result-list__grid" style={{ height: resultGridHeight(result.rows.length) }}>
            <ResultGrid
              connectionId={connectionId}
              dbType={dbType}
              selectionTab={null}
              columns={result.columns}
              rows={result.rows}
              cuts={cutCellsOf(result.cut_cells)}
              hiddenColumns={hiddenColumns}
            />
          </div>
        </section>
      ))}
      {multi.notices.map((notice, index) => (
        <div key={`notice-${index}`} className="result-list__entry">
          <p
            className={notice.kind === "error" ? "result-list__notice result-list__notice--error" : "result-list__notice"}
            role={notice.kind === "error" ? "alert" : "status"}
          >
            {noticeText(notice)}
          </p>
          {notice.details && (
            <details className="result-list__details">
              <summary>Details</summary>
              <pre>{notice.details}</pre>
            </details>
          )}
        </div>
      ))}
    </div>
  );
}
