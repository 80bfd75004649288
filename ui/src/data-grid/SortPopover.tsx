import type { ColumnInfo, SortRule } from "../api/types";
import { Menu } from "../widgets/Menu";
import { SlidersIcon, XIcon } from "../widgets/icons";
import { Badge } from "./FilterPopover";
import { ruleId } from "./ruleId";

/** "Sort Rules", applied in list order; every change reloads from page 1. */
export function SortPopover({
  columns,
  rules,
  onChange,
}: {
  columns: ColumnInfo[];
  rules: SortRule[];
  onChange: (rules: SortRule[]) => void;
}) {
  const replace = (id: string, fields: Partial<SortRule>) =>
    onChange(rules.map((rule) => (rule.id === id ? { ...rule, ...fields } : rule)));
  return (
    <Menu
      label={
        <>
          <SlidersIcon size="0.9rem" />
          <Badge count={rules.length} />
        </>
      }
      ariaLabel="Sort rules"
      triggerClassName="btn btn--ghost btn--small"
    >
      {() => (
        <div className="grid-rules" aria-label="Sort Rules">
          <div className="menu__heading">Sort Rules</div>
          {rules.map((rule) => (
            <div key={rule.id} className="grid-rules__line">
              <select aria-label="Sort column" value={rule.column} onChange={(e) => replace(rule.id, { column: e.target.value })}>
                {columns.map((c) => (
                  <option key={c.name} value={c.name}>
                    {c.name}
                  </option>
                ))}
              </select>
              <select
                aria-label="Sort order"
                value={rule.order}
                onChange={(e) => replace(rule.id, { order: e.target.value as SortRule["order"] })}
              >
                <option value="asc">ASC</option>
                <option value="desc">DESC</option>
              </select>
              <button
                type="button"
                className="btn btn--ghost btn--small"
                aria-label="Remove sort"
                onClick={() => onChange(rules.filter((r) => r.id !== rule.id))}
              >
                <XIcon size="0.8rem" />
              </button>
            </div>
          ))}
          <button
            type="button"
            className="btn btn--ghost btn--small"
            onClick={() => onChange([...rules, { id: ruleId(), column: columns[0]?.name ?? "", order: "asc" }])}
          >
            + Add sort
          </button>
        </div>
      )}
    </Menu>
  );
}
