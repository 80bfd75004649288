import type { CellValue, ColumnInfo } from "../api/types";
import { copyText } from "../widgets/copyText";
import { CopyIcon, XIcon } from "../widgets/icons";
import { isJsonColumn } from "./cellValue";
import { formatJsonText } from "./jsonText";

/** A row's value as the detail panel shows it: NULL, indented JSON (a document's own text), or text. */
export function detailText(value: CellValue | undefined, column?: ColumnInfo): string {
  if (value === null || value === undefined) return "NULL";
  if (typeof value === "object") return JSON.stringify(value, null, 2);
  if (typeof value === "string" && column && isJsonColumn(column)) return formatJsonText(value) ?? value;
  return String(value);
}

/** Every column of one loaded row, hidden ones included, without staged values. */
export function RowDetail({ columns, row, onClose }: { columns: ColumnInfo[]; row: CellValue[]; onClose: () => void }) {
  return (
    <aside className="row-detail" aria-label="Row detail">
      <header className="row-detail__header">
        <h2>Row detail</h2>
        <button type="button" className="btn btn--ghost btn--small" aria-label="Close" title="Close" onClick={onClose}>
          <XIcon size="0.9rem" />
        </button>
      </header>
      <div className="row-detail__list">
        {columns.map((column, i) => {
          const text = detailText(row[i], column);
          return (
            <section key={`${column.name}-${i}`} className="row-detail__item">
              <div className="row-detail__name">
                <span>{column.name}</span>
                <button
                  type="button"
                  className="btn btn--ghost btn--small"
                  aria-label={`Copy ${column.name}`}
                  onClick={() => void copyText(text)}
                >
                  <CopyIcon size="0.8rem" />
                </button>
              </div>
              <pre className={isJsonColumn(column) ? "row-detail__value row-detail__value--mono" : "row-detail__value"}>
                {row[i] == null ? <em>NULL</em> : text}
              </pre>
            </section>
          );
        })}
      </div>
    </aside>
  );
}
