import type { ColumnInfo, SortRule } from "../../api/types";
import { ChoiceSelect } from "../../widgets/ChoiceSelect";
import { SlidersIcon } from "../../widgets/icons";
import { ruleId } from "../model/ruleId";
import { RuleLine, RulesMenu } from "./RulesMenu";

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
    <RulesMenu
      label="Sort rules"
      icon={<SlidersIcon size="0.9rem" />}
      title="Sort Rules"
      count={rules.length}
      addLabel="+ Add sort"
      onAdd={() => onChange([...rules, { id: ruleId(), column: columns[0]?.name ?? "", order: "asc" }])}
    >
      {rules.map((rule) => (
        <RuleLine
          key={rule.id}
          kind="Sort"
          columns={columns}
          column={rule.column}
          onColumn={(column) => replace(rule.id, { column })}
          onRemove={() => onChange(rules.filter((r) => r.id !== rule.id))}
        >
          <ChoiceSelect
            aria-label="Sort order"
            value={rule.order}
            onChoose={(order) => replace(rule.id, { order: order as SortRule["order"] })}
          >
            <option value="asc">ASC</option>
            <option value="desc">DESC</option>
          </ChoiceSelect>
        </RuleLine>
      ))}
    </RulesMenu>
  );
}
