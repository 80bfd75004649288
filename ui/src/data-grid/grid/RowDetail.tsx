import type { CellValue, ColumnInfo } from "../../api/types";
import { copyText } from "../../widgets/copyText";
import { CopyIcon, XIcon } from "../../widgets/icons";
import { detailText, isJsonColumn } from "../model/cellValue";
import { copyCell } from "./copyCell";
import { cutNote } from "../model/cutCells";

export interface RowDetailProps {
  columns: ColumnInfo[];
  row: CellValue[];
  /** The whole length of a cell that arrived cut, by its position. */
  cutLength?: (column: number) => number | undefined;
  /** Reads a cell whole; none where the row cannot be found again (query results). */
  wholeValue?: (column: number) => Promise<CellValue>;
  onClose: () => void;
}

/** Every column of one loaded row, hidden ones included, without staged values. */
export function RowDetail({ columns, row, cutLength, wholeValue, onClose }: RowDetailProps) {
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
          const cut = cutLength?.(i);
          return (
            <section key={`${column.name}-${i}`} className="row-detail__item">
              <div className="row-detail__name">
                <span>{column.name}</span>
                <button
                  type="button"
                  className="btn btn--ghost btn--small"
                  aria-label={`Copy ${column.name}`}
                  onClick={() =>
                    cut === undefined
                      ? void copyText(text)
                      : copyCell(row[i], cut, wholeValue && (() => wholeValue(i)))
                  }
                >
                  <CopyIcon size="0.8rem" />
                </button>
              </div>
              <pre className={isJsonColumn(column) ? "row-detail__value row-detail__value--mono" : "row-detail__value"}>
                {row[i] == null ? <em>NULL</em> : text}
              </pre>
              {cut !== undefined && <p className="row-detail__cut">{cutNote(cut)}</p>}
            </section>
          );
        })}
      </div>
    </aside>
  );
}
