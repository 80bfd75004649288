import { useLayoutEffect, useRef, useState } from "react";
import type { CellValue, ColumnInfo } from "../../api/types";
import { moveMenuFocus, usePointMenu } from "../../widgets/menuKeys";
import { isJsonColumn } from "../model/cellValue";
import { placeMenu } from "../model/popoverPlace";

export interface MenuAt {
  row: number;
  col: number;
  x: number;
  y: number;
}

export interface CellContextMenuProps {
  at: MenuAt;
  column: ColumnInfo;
  value: CellValue | undefined;
  newRow: boolean;
  editable: boolean;
  onClose: () => void;
  /** The grid: given the keyboard back when Escape or a choice closes the menu. */
  opener?: HTMLElement | null;
  /** Copies the cell's value as text (a cut one whole where it can). */
  onCopy: () => void;
  onViewRow: () => void;
  onSelectRow: () => void;
  onEdit: () => void;
  onSetNull: () => void;
  onOpenFk: () => void;
  /** Stages the deletion of the selected rows, or of this one; absent where rows stay. */
  onDeleteRows?: () => void;
}

/** The cell's menu; each entry shows only where it applies, and any choice closes it. */
export function CellContextMenu(props: CellContextMenuProps) {
  const ref = useRef<HTMLDivElement>(null);
  const { onClose, opener, column, value } = props;
  const escape = usePointMenu(ref, onClose, opener);
  // Opened at the point, flipped left or up where it would pass the window's edge.
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  const { x, y } = props.at;
  useLayoutEffect(() => {
    const menu = ref.current;
    if (!menu) return;
    setPlace(placeMenu(x, y, menu.offsetWidth, menu.offsetHeight, window.innerWidth || 1200, window.innerHeight || 800));
  }, [x, y]);
  const items: [string, () => void][] = [["Copy", props.onCopy]];
  if (isJsonColumn(column)) items.push(["Copy JSON", props.onCopy]);
  if (!props.newRow) items.push(["View Row", props.onViewRow], ["Select Row", props.onSelectRow]);
  if (props.editable) items.push(["Edit", props.onEdit]);
  if (props.editable && column.is_nullable) items.push(["Set NULL", props.onSetNull]);
  if (column.is_fk && column.fk_ref && value != null) items.push(["Open FK reference", props.onOpenFk]);
  if (props.onDeleteRows) items.push(["Delete rows", props.onDeleteRows]);
  return (
    <div
      ref={ref}
      className="menu__panel grid-context-menu"
      role="menu"
      style={place ?? { left: x, top: y }}
      onKeyDown={(event) => {
        moveMenuFocus(event);
        // The grid's own keys stay out of the menu; Escape, which the grid would take, closes it.
        if (event.key === "Escape") escape();
        event.stopPropagation();
      }}
    >
      {items.map(([label, run]) => (
        <button
          key={label}
          type="button"
          role="menuitem"
          className="menu__item"
          onClick={() => {
            onClose();
            opener?.focus();
            run();
          }}
        >
          <span className="menu__label">{label}</span>
        </button>
      ))}
    </div>
  );
}
