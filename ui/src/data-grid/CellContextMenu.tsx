import { useRef } from "react";
import type { CellValue, ColumnInfo } from "../api/types";
import { useEscapeKey, useOutsidePress } from "../widgets/useOutsidePress";
import { isJsonColumn } from "./cellValue";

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
  /** Copies the cell's value as text (a cut one whole where it can). */
  onCopy: () => void;
  onViewRow: () => void;
  onSelectRow: () => void;
  onEdit: () => void;
  onSetNull: () => void;
  onOpenFk: () => void;
}

/** The cell's menu; each entry shows only where it applies, and any choice closes it. */
export function CellContextMenu(props: CellContextMenuProps) {
  const ref = useRef<HTMLDivElement>(null);
  useOutsidePress(ref, true, props.onClose);
  useEscapeKey(true, props.onClose);
  const { column, value } = props;
  const items: [string, () => void][] = [["Copy", props.onCopy]];
  if (isJsonColumn(column)) items.push(["Copy JSON", props.onCopy]);
  if (!props.newRow) items.push(["View Row", props.onViewRow], ["Select Row", props.onSelectRow]);
  if (props.editable) items.push(["Edit", props.onEdit]);
  if (props.editable && column.is_nullable) items.push(["Set NULL", props.onSetNull]);
  if (column.is_fk && column.fk_ref && value != null) items.push(["Open FK reference", props.onOpenFk]);
  return (
    <div
      ref={ref}
      className="menu__panel grid-context-menu"
      role="menu"
      style={{ left: props.at.x, top: props.at.y }}
      onKeyDown={(event) => event.stopPropagation()}
    >
      {items.map(([label, run], index) => (
        <button
          key={label}
          type="button"
          role="menuitem"
          className="menu__item"
          autoFocus={index === 0}
          onClick={() => {
            props.onClose();
            run();
          }}
        >
          <span className="menu__label">{label}</span>
        </button>
      ))}
    </div>
  );
}
