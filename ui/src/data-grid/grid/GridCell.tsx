import { memo } from "react";
import type { CellValue, ColumnInfo } from "../../api/types";
import { isJsonColumn, jsonSummary, valueText } from "../model/cellValue";
import { cutNote, sizeText } from "../model/cutCells";
import { LinkIcon } from "../../widgets/icons";

export interface GridCellProps {
  column: ColumnInfo;
  /** undefined in a new row where no value is set: the default applies. */
  value: CellValue | undefined;
  newRow: boolean;
  /** The whole length of a value that arrived cut: `value` is only its first bytes. */
  cutLength?: number;
  width: number;
  /** Its left edge in the row. */
  left: number;
  focused: boolean;
  pending: boolean;
  /** Why the server refused the value shown, when it did. */
  refused?: string;
  row: number;
  col: number;
  /** What the grid's aria-activedescendant names while the cell is the active one. */
  id?: string;
  onOpenFk?: (row: number, col: number) => void;
  onOpenJson?: (row: number, col: number) => void;
}

// A cell is a few hundred pixels wide: of a value that arrived cut this much is drawn.
const CUT_SHOWN_CHARS = 1000;

/** The first bytes of a document can be counted in nothing: they show as an open bracket. */
const cutSummary = (value: CellValue | undefined) =>
  typeof value === "string" && value.trimStart().startsWith("[") ? "[ … ]" : "{ … }";

/** One cell as the grid draws it: NULL, "auto", a JSON summary, a foreign key or plain text. */
export const GridCell = memo(function GridCell(props: GridCellProps) {
  const { column, value, newRow, cutLength, width, left, focused, pending, refused, row, col, id, onOpenFk, onOpenJson } = props;
  const classes = ["grid-cell"];
  if (focused) classes.push("grid-cell--focused");
  if (pending) classes.push("grid-cell--pending");
  if (refused !== undefined) classes.push("grid-cell--refused");
  const shell = (title: string, content: React.ReactNode, extra?: string) => (
    <div
      role="gridcell"
      id={id}
      // The check-box column comes first.
      aria-colindex={col + 2}
      className={`${classes.join(" ")}${extra ? ` ${extra}` : ""}`}
      style={{ width, left }}
      title={refused === undefined ? title : `${title}\nRefused: ${refused}`}
      data-row={row}
      data-col={col}
      aria-selected={focused}
      data-keep-clear={focused ? "" : undefined}
      aria-invalid={refused !== undefined || undefined}
    >
      {refused !== undefined && (
        <span className="grid-cell__refused" aria-label={`Refused: ${refused}`}>
          !
        </span>
      )}
      {content}
    </div>
  );
  if (newRow && value === undefined) return shell("auto (default)", <em className="grid-cell__muted">auto</em>);
  if (value === null || value === undefined) return shell("NULL", <em className="grid-cell__muted">NULL</em>);
  const cut = cutLength !== undefined && (
    <span className="label-chip grid-cell__cut" title={cutNote(cutLength)} aria-label={`cut, ${sizeText(cutLength)} whole`}>
      {sizeText(cutLength)}
    </span>
  );
  if (isJsonColumn(column)) {
    return shell(
      "Click to view JSON",
      <>
        <button type="button" className="grid-cell__json" tabIndex={-1} onClick={() => onOpenJson?.(row, col)}>
          {cut ? cutSummary(value) : jsonSummary(value)}
        </button>
        {cut}
      </>,
    );
  }
  const text = valueText(value);
  if (cut) {
    return shell(cutNote(cutLength!), (
      <>
        <span className="grid-cell__text">{text.slice(0, CUT_SHOWN_CHARS)}</span>
        {cut}
      </>
    ));
  }
  if (column.is_fk && column.fk_ref) {
    const [table, key] = column.fk_ref;
    return shell(
      `FK → ${table}.${key}: ${text}`,
      <>
        <button
          type="button"
          className="grid-cell__fk-button"
          tabIndex={-1}
          aria-label="Open FK reference"
          title={`FK → ${table}.${key}`}
          onClick={(event) => {
            event.stopPropagation();
            onOpenFk?.(row, col);
          }}
        >
          <LinkIcon size="0.7rem" />
        </button>
        <span className="grid-cell__fk">{text}</span>
      </>,
    );
  }
  return shell(text, <span className="grid-cell__text">{text}</span>);
});
