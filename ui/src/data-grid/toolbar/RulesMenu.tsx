import type { ReactNode } from "react";
import type { ColumnInfo } from "../../api/types";
import { ChoiceSelect } from "../../widgets/ChoiceSelect";
import { Menu } from "../../widgets/Menu";
import { XIcon } from "../../widgets/icons";

const Badge = ({ count }: { count: number }) =>
  count > 0 ? <span className="grid-toolbar__badge">{count}</span> : null;

export interface RulesMenuProps {
  /** The trigger's accessible name, e.g. "Column filters". */
  label: string;
  icon: ReactNode;
  /** The panel's heading, e.g. "Column Filters". */
  title: string;
  /** The rules that take effect, shown as the badge. */
  count: number;
  addLabel: string;
  onAdd: () => void;
  children: ReactNode;
}

/** A toolbar button with the number of rules as its badge, opening the list of rules. */
export function RulesMenu({ label, icon, title, count, addLabel, onAdd, children }: RulesMenuProps) {
  return (
    <Menu
      label={
        <>
          {icon}
          <Badge count={count} />
        </>
      }
      ariaLabel={label}
      triggerClassName="btn btn--ghost btn--small"
      panelClassName="grid-rules-panel"
    >
      {() => (
        <div className="grid-rules" aria-label={title}>
          <div className="menu__heading">{title}</div>
          {children}
          <button type="button" className="btn btn--ghost btn--small" onClick={onAdd}>
            {addLabel}
          </button>
        </div>
      )}
    </Menu>
  );
}

/** One rule: its column, what the rule kind adds, and its remove button. */
export function RuleLine({
  kind,
  columns,
  column,
  onColumn,
  onRemove,
  children,
}: {
  kind: "Filter" | "Sort";
  columns: ColumnInfo[];
  column: string;
  onColumn: (name: string) => void;
  onRemove: () => void;
  children: ReactNode;
}) {
  return (
    <div className="grid-rules__line">
      <ChoiceSelect aria-label={`${kind} column`} value={column} onChoose={onColumn}>
        {columns.map((c) => (
          <option key={c.name} value={c.name}>
            {c.name}
          </option>
        ))}
      </ChoiceSelect>
      {children}
      <button type="button" className="btn btn--ghost btn--small" aria-label={`Remove ${kind.toLowerCase()}`} onClick={onRemove}>
        <XIcon size="0.8rem" />
      </button>
    </div>
  );
}
