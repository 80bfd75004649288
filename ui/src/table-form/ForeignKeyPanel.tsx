import { useEffect, useId, useRef, useState } from "react";
import * as api from "../api";
import type { GraphColumn, TableNode } from "../api/types";
import { dbTypeOf } from "../stores/catalogStore";
import { REFERENTIAL_ACTIONS } from "../forms/formParams";
import { ChoiceSelect } from "../widgets/ChoiceSelect";
import { takeEscape, useFocusTrap } from "../widgets/useFocusTrap";
import { foreignKeyOf } from "./foreignKeys";
import type { ForeignKey, GridRow } from "./tableRows";

interface Pair {
  local: string;
  referenced: string;
}

/** Key columns first, then by name. */
export const referencedOrder = (columns: readonly GraphColumn[]) =>
  [...columns].sort((a, b) => Number(b.is_pk) - Number(a.is_pk) || a.name.localeCompare(b.name));

export interface ForeignKeyPanelProps {
  connectionId: string;
  schema: string;
  table: string;
  rows: readonly GridRow[];
  /** The column the panel was opened on. */
  column: string | null;
  /** Adds the key; resolves to an error text to show, or null when done. */
  onAdd: (fk: ForeignKey, types: Map<string, string>) => Promise<string | null>;
  onClose: () => void;
}

function Select({ label, value, options, onChange }: { label: string; value: string; options: readonly (readonly [string, string])[]; onChange: (v: string) => void }) {
  const id = useId();
  return (
    <div className="fk-panel__field">
      <label htmlFor={id}>{label}</label>
      <ChoiceSelect id={id} className="field field--input" value={value} onChoose={onChange}>
        {options.map(([v, text]) => (
          <option key={v} value={v}>
            {text}
          </option>
        ))}
      </ChoiceSelect>
    </div>
  );
}

/** The panel at the right that attaches a foreign key to the form's columns. */
export function ForeignKeyPanel({ connectionId, schema, table, rows, column, onAdd, onClose }: ForeignKeyPanelProps) {
  const panel = useRef<HTMLDivElement>(null);
  useFocusTrap(panel);
  const [tables, setTables] = useState<TableNode[] | null>(null);
  const [refSchema, setRefSchema] = useState<string | null>(null);
  const [refTable, setRefTable] = useState<string | null>(null);
  const [pairs, setPairs] = useState<Pair[]>([{ local: column ?? "", referenced: "" }]);
  const [onUpdate, setOnUpdate] = useState("NO ACTION");
  const [onDelete, setOnDelete] = useState("NO ACTION");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let current = true;
    // The form's own schema (SQLite has only main): without one the command answers for "public".
    api.getSchemaGraph(connectionId, dbTypeOf(connectionId) === "sqlite" ? "main" : schema).then(
      (graph) => current && setTables(graph.tables),
      () => current && setTables([]),
    );
    return () => {
      current = false;
    };
  }, [connectionId, schema]);
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (takeEscape(event, panel.current)) {
        event.stopPropagation();
        onClose();
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [onClose]);

  const schemas = [...new Set((tables ?? []).map((t) => t.schema))].sort();
  const chosenSchema = refSchema !== null && schemas.includes(refSchema) ? refSchema : schemas.includes(schema) ? schema : (schemas[0] ?? "");
  const inSchema = (tables ?? []).filter((t) => t.schema === chosenSchema).sort((a, b) => a.name.localeCompare(b.name));
  const referenced = inSchema.find((t) => t.name === refTable) ?? inSchema[0];
  const refColumns = referenced ? referencedOrder(referenced.columns) : [];
  const locals = rows.filter((r) => r.name !== "");
  const resolved = pairs.map((p) => ({
    local: p.local || locals[0]?.name || "",
    referenced: p.referenced || refColumns[0]?.name || "",
  }));
  const complete = resolved.every((p) => p.local !== "" && p.referenced !== "");
  const typeOf = (name: string) => locals.find((r) => r.name === name)?.type ?? "";
  const refTypeOf = (name: string) => refColumns.find((c) => c.name === name)?.data_type;
  const setPair = (index: number, patch: Partial<Pair>) => setPairs(pairs.map((p, i) => (i === index ? { ...p, ...patch } : p)));

  const add = async () => {
    if (!referenced) return;
    setBusy(true);
    setError(null);
    const types = new Map<string, string>();
    for (const p of resolved) {
      const type = refTypeOf(p.referenced);
      if (type) types.set(p.local, type);
    }
    const failed = await onAdd(foreignKeyOf(resolved, referenced.schema, referenced.name, onDelete, onUpdate), types);
    setBusy(false);
    if (failed !== null) setError(failed);
  };

  let body;
  if (table.trim() === "") body = <p className="object-form__muted">Enter a table name in the form first — a foreign key needs a named table.</p>;
  else if (tables === null) body = <p className="object-form__muted">Loading schema graph…</p>;
  else if (tables.length === 0) body = <p className="object-form__muted">No tables available for foreign key reference.</p>;
  else
    body = (
      <>
        <Select label="Select a Schema" value={chosenSchema} options={schemas.map((s) => [s, s] as const)} onChange={(s) => { setRefSchema(s); setRefTable(null); }} />
        <Select label="Select a Table to reference to" value={referenced?.name ?? ""} options={inSchema.map((t) => [t.name, t.name] as const)} onChange={setRefTable} />
        <h3 className="fk-panel__heading">Select columns from {schema}.{table || "unnamed table"} to reference to</h3>
        {resolved.map((p, i) => (
          <div className="fk-panel__pair" key={i}>
            <Select label={`Local column ${i + 1}`} value={p.local} options={locals.map((r) => [r.name, `${r.name} ${r.type}`] as const)} onChange={(local) => setPair(i, { local })} />
            <Select
              label={`Referenced column ${i + 1}`}
              value={p.referenced}
              options={refColumns.map((c) => [c.name, `${c.name} ${c.data_type}${c.is_pk ? " (PK)" : ""}`] as const)}
              onChange={(r) => setPair(i, { referenced: r })}
            />
            {pairs.length > 1 && (
              <button type="button" className="btn btn--small" onClick={() => setPairs(pairs.filter((_, k) => k !== i))}>
                Remove pair {i + 1}
              </button>
            )}
          </div>
        ))}
        <button type="button" className="btn btn--small" onClick={() => setPairs([...pairs, { local: "", referenced: "" }])}>
          Add another column
        </button>
        <h3 className="fk-panel__heading">Types will be updated</h3>
        <ul className="fk-panel__types">
          {resolved.map((p, i) => (
            <li key={i}>
              {typeOf(p.local) || "?"} → {refTypeOf(p.referenced) ?? "?"}
            </li>
          ))}
        </ul>
        <Select label="Action if referenced row is updated" value={onUpdate} options={REFERENTIAL_ACTIONS.map((a) => [a, a] as const)} onChange={setOnUpdate} />
        <Select label="Action if referenced row is removed" value={onDelete} options={REFERENTIAL_ACTIONS.map((a) => [a, a] as const)} onChange={setOnDelete} />
      </>
    );

  return (
    <div className="fk-panel__backdrop">
      <div ref={panel} className="fk-panel" role="dialog" aria-modal="true" aria-label="Foreign key" tabIndex={-1}>
        <header className="fk-panel__header">
          <h2 className="fk-panel__title">Foreign key</h2>
          <button type="button" className="btn btn--ghost btn--small" onClick={onClose}>
            Close
          </button>
        </header>
        <div className="fk-panel__body">{body}</div>
        {error !== null && (
          <p className="object-form__error" role="alert">
            {error}
          </p>
        )}
        <footer className="fk-panel__footer">
          <button type="button" className="btn btn--small" onClick={onClose}>
            Cancel
          </button>
          <button
            type="button"
            className="btn btn--primary btn--small"
            disabled={busy || table.trim() === "" || !referenced || !complete}
            onClick={() => void add()}
          >
            Add FK
          </button>
        </footer>
      </div>
    </div>
  );
}
