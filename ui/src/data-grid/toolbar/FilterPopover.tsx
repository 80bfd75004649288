import { useEffect, useRef, useState } from "react";
import type { ColumnInfo, FilterOperator, FilterRule } from "../../api/types";
import { ChoiceSelect } from "../../widgets/ChoiceSelect";
import { FilterIcon } from "../../widgets/icons";
import { RuleLine, RulesMenu } from "./RulesMenu";
import { ruleId } from "../model/ruleId";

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

/** Whether a rule filters anything yet: one that wants a value has to have one. */
export const filterApplies = (rule: FilterRule) => !takesValue(rule.operator) || rule.value !== "";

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
    <RulesMenu
      label="Column filters"
      icon={<FilterIcon size="0.9rem" />}
      title="Column Filters"
      count={rules.filter(filterApplies).length}
      addLabel="+ Add filter"
      onAdd={() =>
        onChange([...latest.current, { id: ruleId(), column: columns[0]?.name ?? "", operator: "contains", value: "" }])
      }
    >
      {rules.map((rule) => (
        <RuleLine
          key={rule.id}
          kind="Filter"
          columns={columns}
          column={rule.column}
          onColumn={(column) => replace(rule.id, { column })}
          onRemove={() => onChange(latest.current.filter((r) => r.id !== rule.id))}
        >
          <ChoiceSelect
            aria-label="Filter operator"
            value={rule.operator}
            onChoose={(operator) => replace(rule.id, { operator: operator as FilterOperator })}
          >
            {FILTER_OPERATORS.map(([value, label]) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </ChoiceSelect>
          {takesValue(rule.operator) && (
            <input
              aria-label="Filter value"
              placeholder="value"
              value={drafts[rule.id] ?? rule.value}
              onChange={(e) => type(rule.id, e.target.value)}
            />
          )}
        </RuleLine>
      ))}
    </RulesMenu>
  );
}
