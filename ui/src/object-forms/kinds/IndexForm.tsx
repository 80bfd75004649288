import * as api from "../../api";
import type { TableNode } from "../../api/types";
import { CheckField, OptionalTextField, SchemaField, SelectField, TextField, ToggleList } from "../../forms/fields";
import { useOptionList } from "../../forms/useOptionList";
import { formEditor } from "./edit";
import type { KindFormProps } from "./types";

const METHODS = [["", "(default btree)"], ...["btree", "hash", "gist", "gin", "brin"].map((m) => [m, m] as const)] as const;

export function IndexForm(props: KindFormProps) {
  const { p, text, optional, list, bool, set, act } = formEditor(props);
  const { connectionId } = props.tab.target;
  const table = typeof p.table === "string" ? p.table : "";
  const tables = useOptionList<TableNode>(
    () => api.getSchemaGraph(connectionId, p.schema || undefined).then((graph) => graph.tables),
    [connectionId, p.schema, table],
  );
  const columns =
    tables.find((t) => t.name === table && (p.schema === "" || t.schema === p.schema))?.columns.map((c) => c.name) ?? [];
  return (
    <div className="object-form__fields">
      <SchemaField value={p.schema} onChange={(schema) => set({ schema })} />
      <TextField label="Table" value={table} onChange={(t) => set({ table: t })} />
      <TextField label="Name" placeholder="Index name" value={p.name} onChange={(name) => set({ name })} />
      <CheckField label="Unique" checked={bool("unique")} onChange={(unique) => act({ unique })} />
      <SelectField label="Method" value={text("method")} options={METHODS} onChange={(method) => act({ method })} />
      <ToggleList label="Columns" options={columns} chosen={list("columns")} onChange={(chosen) => act({ columns: chosen })} />
      <OptionalTextField
        label="Predicate"
        placeholder="WHERE predicate (optional)"
        value={optional("predicate")}
        onChange={(predicate) => act({ predicate })}
      />
    </div>
  );
}
