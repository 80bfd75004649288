import * as api from "../../api";
import type { TableNode } from "../../api/types";
import { CheckField, SchemaField, SelectField, TextField, ToggleList } from "../../forms/fields";
import { REFERENTIAL_ACTIONS } from "../../forms/formParams";
import { useOptionList } from "../../forms/useOptionList";
import { formEditor } from "./edit";
import type { KindFormProps } from "./types";

const KINDS = [
  ["check", "check"],
  ["unique", "unique"],
  ["primary_key", "primary key"],
  ["foreign_key", "foreign key"],
] as const;


/**
 * A referenced table chosen: its schema and name, and as many of its key columns, in order, as
 * there are local columns chosen (none when it has no key or none is chosen).
 */
export function referenceChoice(node: TableNode, localColumns: readonly string[]) {
  const key = node.columns.filter((c) => c.is_pk).map((c) => c.name);
  return {
    ref_schema: node.schema,
    ref_table: node.name,
    ref_columns: key.length > 0 && localColumns.length > 0 ? key.slice(0, localColumns.length) : [],
  };
}

const tableLabel = (t: TableNode) => `${t.schema}.${t.name}`;

export function ConstraintForm(props: KindFormProps) {
  const { p, action, text, list, bool, set, act, switchOp } = formEditor(props);
  const { connectionId } = props.tab.target;
  const table = typeof p.table === "string" ? p.table : "";
  // The graph of the form's schema; without one the command answers for "public".
  const tables = useOptionList<TableNode>(
    () => api.getSchemaGraph(connectionId, p.schema || undefined).then((graph) => graph.tables),
    [connectionId, p.schema],
  );
  const own = tables.find((t) => t.name === table && t.schema === p.schema);
  const columns = own?.columns.map((c) => c.name) ?? [];
  const referenced = tables.find((t) => t.schema === text("ref_schema") && t.name === text("ref_table"));
  const op = action.op;
  return (
    <div className="object-form__fields">
      <SchemaField value={p.schema} onChange={(schema) => set({ schema })} />
      <TextField label="Table" placeholder="Table" value={table} onChange={(t) => set({ table: t })} />
      <TextField label="Name" placeholder="Constraint name" value={p.name} onChange={(name) => set({ name })} />
      <SelectField label="Kind" value={op} options={KINDS} onChange={(next) => switchOp(next)} />
      {op === "check" && (
        <TextField label="Expression" placeholder="CHECK expression" mono value={text("expression")} onChange={(expression) => act({ expression })} />
      )}
      {op !== "check" && (
        <ToggleList label="Columns" options={columns} chosen={list("columns")} onChange={(chosen) => act({ columns: chosen })} />
      )}
      {op === "foreign_key" && (
        <>
          <SelectField
            label="Referenced table"
            value={referenced ? tableLabel(referenced) : ""}
            placeholder="Select a table"
            options={tables.map((t) => [tableLabel(t), tableLabel(t)] as const)}
            onChange={(label) => {
              const node = tables.find((t) => tableLabel(t) === label);
              if (node) act(referenceChoice(node, list("columns")));
            }}
          />
          <ToggleList
            label="Referenced columns"
            options={referenced?.columns.map((c) => c.name) ?? []}
            chosen={list("ref_columns")}
            onChange={(chosen) => act({ ref_columns: chosen })}
          />
          {(["on_delete", "on_update"] as const).map((key) => (
            <SelectField
              key={key}
              label={key === "on_delete" ? "On delete" : "On update"}
              // NO ACTION shows until chosen; the key goes only once chosen.
              value={text(key) || "NO ACTION"}
              options={REFERENTIAL_ACTIONS.map((a) => [a, a] as const)}
              onChange={(value) => act({ [key]: value })}
            />
          ))}
          <CheckField
            label="DEFERRABLE"
            checked={bool("deferrable")}
            onChange={(deferrable) => act(deferrable ? { deferrable } : { deferrable, initially_deferred: false })}
          />
          {bool("deferrable") && (
            <CheckField
              label="INITIALLY DEFERRED"
              checked={bool("initially_deferred")}
              onChange={(initially_deferred) => act({ initially_deferred })}
            />
          )}
        </>
      )}
    </div>
  );
}
