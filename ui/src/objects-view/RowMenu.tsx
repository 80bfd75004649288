import { useRef } from "react";
import { moveMenuFocus, usePointMenu } from "../widgets/menuKeys";

export type RowAction = "create" | "edit" | "drop" | "copyDdl" | "dependencies";

const ENTRIES: readonly (readonly [RowAction, string] | "divider")[] = [
  ["create", "Create…"],
  ["edit", "Edit…"],
  ["drop", "Drop…"],
  "divider",
  ["copyDdl", "Copy DDL"],
  ["dependencies", "Dependencies"],
];

export interface RowMenuProps {
  x: number;
  y: number;
  onClose: () => void;
  onChoose: (action: RowAction) => void;
  /**
   * What opened the menu, given the focus back when Escape or a choice closes it: a dialog the
   * choice opens returns the focus there.
   */
  opener?: HTMLElement | null;
}

/** A row's actions; a press outside or Escape closes it, and a choice closes it before acting. */
export function RowMenu({ x, y, onClose, onChoose, opener }: RowMenuProps) {
  const ref = useRef<HTMLDivElement>(null);
  usePointMenu(ref, onClose, opener);
  return (
    <div ref={ref} className="menu__panel objects-menu" role="menu" style={{ left: x, top: y }} onKeyDown={moveMenuFocus}>
      {ENTRIES.map((entry, index) =>
        entry === "divider" ? (
          <div key={index} className="menu__separator" role="separator" />
        ) : (
          <button
            key={entry[0]}
            type="button"
            role="menuitem"
            className={entry[0] === "drop" ? "menu__item menu__item--danger" : "menu__item"}
            onClick={() => {
              onClose();
              opener?.focus();
              onChoose(entry[0]);
            }}
          >
            <span className="menu__label">{entry[1]}</span>
          </button>
        ),
      )}
    </div>
  );
}
