import { useEffect, useRef } from "react";
import type { ColumnInfo, SortRule } from "../../api/types";
import { KeyIcon } from "./gridIcons";
import { typeLabel } from "../model/typeLabel";

export const DEFAULT_WIDTH = 200;
const MIN_WIDTH = 60;
const MAX_WIDTH = 800;

/** A column the grid draws: its position among the visible columns and its left edge. */
export interface PlacedColumn {
  column: ColumnInfo;
  index: number;
  start: number;
}

export interface GridHeaderProps {
  /** The columns in view (and a few beyond), each at its place. */
  columns: PlacedColumn[];
  widthOf: (column: ColumnInfo) => number;
  checkWidth: number;
  rowWidth: number;
  selectable: boolean;
  allSelected: boolean;
  someSelected: boolean;
  onToggleAll: () => void;
  onResize: (name: string, width: number) => void;
  sortRules: readonly SortRule[];
}

/** How the header marks a sorted column: its direction, and its place when several sorts apply. */
export function sortMark(rules: readonly SortRule[], name: string) {
  const index = rules.findIndex((rule) => rule.column === name);
  if (index < 0) return null;
  const order = rules[index]!.order;
  return {
    arrow: order === "desc" ? "↓" : "↑",
    place: rules.length > 1 ? index + 1 : null,
    // Only the first sort is the one the rows are announced as sorted by.
    ariaSort: index === 0 ? (order === "desc" ? "descending" : "ascending") : undefined,
    title: `Sorted ${order === "desc" ? "descending" : "ascending"}`,
  } as const;
}

/** Column names with key marks and short types; the right edge of each resizes it. */
export function GridHeader(props: GridHeaderProps) {
  const check = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (check.current) check.current.indeterminate = props.someSelected && !props.allSelected;
  }, [props.someSelected, props.allSelected]);

  const startResize = (column: ColumnInfo, startX: number) => {
    const start = props.widthOf(column);
    const move = (event: PointerEvent) => {
      const width = Math.min(MAX_WIDTH, Math.max(MIN_WIDTH, start + event.clientX - startX));
      props.onResize(column.name, width);
    };
    const end = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", end);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", end);
  };

  return (
    <div className="grid-header" role="row" aria-rowindex={1} style={{ width: props.rowWidth }}>
      <div className="grid-row__check" role="columnheader" aria-colindex={1} style={{ width: props.checkWidth }}>
        {props.selectable && (
          <input
            ref={check}
            type="checkbox"
            aria-label="Select all rows"
            checked={props.allSelected}
            onChange={props.onToggleAll}
          />
        )}
      </div>
      {props.columns.map(({ column, index, start }) => {
        const sorted = sortMark(props.sortRules, column.name);
        return (
        <div
          key={column.name}
          role="columnheader"
          aria-colindex={index + 2}
          aria-sort={sorted?.ariaSort}
          className="grid-header__cell"
          style={{ width: props.widthOf(column), left: start }}
        >
          {column.is_pk && <KeyIcon className="grid-key grid-key--pk" label="Primary key" />}
          {column.is_fk && <KeyIcon className="grid-key grid-key--fk" label="Foreign key" />}
          <span className="grid-header__name">{column.name}</span>
          {sorted && (
            <span className="grid-header__sort" title={sorted.title} aria-label={sorted.title}>
              {sorted.arrow}
              {sorted.place}
            </span>
          )}
          <span className="grid-header__type" title={column.data_type}>
            {typeLabel(column.data_type)}
          </span>
          <span
            className="grid-header__resize"
            aria-hidden
            onPointerDown={(event) => {
              event.preventDefault();
              startResize(column, event.clientX);
            }}
            onDoubleClick={() => props.onResize(column.name, DEFAULT_WIDTH)}
          />
        </div>
        );
      })}
    </div>
  );
}
