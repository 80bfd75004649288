import { useEffect, useRef, useState } from "react";
import type { ColumnInfo, FilterOperator, FilterRule } from "../api/types";
import { Menu } from "../widgets/Menu";
import { FilterIcon, XIcon } from "../widgets/icons";
import { ruleId } from "./ruleId";

export const FILTER_OPERATORS: [FilterOperator, string][] = [
  ["eq", "="],
  ["neq", "≠"],
  ["contains", "contains"],
  ["starts", "starts with"],
  ["ends", "ends with"],
  ["gt", ">"],
  ["lt", "<"],
  ["null", "is null"],
  ["notnull", "not null"],
];

export const FILTER_DEBOUNCE_MS = 400;

const takesValue = (operator: FilterOperator) => operator !== "null" && operator !== "notnull";

export const Badge = ({ count }: { count: number }) =>
  count > 0 ? <span className="grid-toolbar__badge">{count}</span> : null;

/** "Column Filters": each change replaces the rules at once, typed values 400 ms after the last key. */
export function FilterPopover({
  columns,
  rules,
  onChange,
}: {
  columns: ColumnInfo[];
  rules: FilterRule[];
  onChange: (rules: FilterRule[]) => void;
}) {
  const [drafts, setDrafts] = useState<Record<string, string>>({});
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const latest = useRef(rules);
  latest.current = rules;
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);

  const replace = (id: string, fields: Partial<FilterRule>) =>
    onChange(latest.current.map((rule) => (rule.id === id ? { ...rule, ...fields } : rule)));
  const type = (id: string, value: string) => {
    setDrafts((was) => ({ ...was, [id]: value }));
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      timer.current = null;
      replace(id, { value });
      setDrafts((was) => {
        const { [id]: _, ...rest } = was;
        return rest;
      });
    }, FILTER_DEBOUNCE_MS);
  };

  return (
    <Menu
      label={
        <>
          <FilterIcon size="0.9rem" />
          <Badge count={rules.length} />
        </>
      }
      ariaLabel="Column filters"
      triggerClassName="btn btn--ghost btn--small"
    >
      {() => (
        <div className="grid-rules" aria-label="Column Filters">
          <div className="menu__heading">Column Filters</div>
          {rules.map((rule) => (
            <div key={rule.id} className="grid-rules__line">
              <select aria-label="Filter column" value={rule.column} onChange={(e) => replace(rule.id, { column: e.target.value })}>
                {columns.map((c) => (
                  <option key={c.name} value={c.name}>
                    {c.name}
                  </option>
                ))}
              </select>
              <select
                aria-label="Filter operator"
                value={rule.operator}
                onChange={(e) => replace(rule.id, { operator: e.target.value as FilterOperator })}
              >
                {FILTER_OPERATORS.map(([value, label]) => (
                  <option key={value} value={value}>
                    {label}
                  </option>
                ))}
              </select>
              {takesValue(rule.operator) && (
                <input
                  aria-label="Filter value"
                  placeholder="value"
                  value={drafts[rule.id] ?? rule.value}
                  onChange={(e) => type(rule.id, e.target.value)}
                />
              )}
              <button
                type="button"
                className="btn btn--ghost btn--small"
                aria-label="Remove filter"
                onClick={() => onChange(latest.current.filter((r) => r.id !== rule.id))}
              >
                <XIcon size="0.8rem" />
              </button>
            </div>
          ))}
          <button
            type="button"
            className="btn btn--ghost btn--small"
            onClick={() =>
              onChange([
                ...latest.current,
                { id: ruleId(), column: columns[0]?.name ?? "", operator: "contains", value: "" },
              ])
            }
          >
            + Add filter
          </button>
        </div>
      )}
    </Menu>
  );
}
