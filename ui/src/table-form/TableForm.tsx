import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import * as api from "../api";
import type { ConstraintInfo, TablespaceInfo } from "../api/types";
import { dbTypeOf } from "../stores/catalogStore";
import { TextField, SelectField, plainOptions, FormRow } from "../forms/fields";
import { formHeading } from "../forms/formHeading";
import { stageStatements } from "../forms/staging";
import { SqlPreview, ViewSwitch } from "../forms/SqlPreview";
import { useFirstFieldFocus } from "../forms/useFirstFieldFocus";
import { usePreview } from "../forms/usePreview";
import { useOptionList } from "../forms/useOptionList";
import { errorText } from "../shell/errorText";
import { changesStore, isPendingOn } from "../stores/changesStore";
import { tabStore, type FormTab } from "../stores/tabStore";
import { workspaceStore } from "../stores/workspaceStore";
import { ChoiceSelect } from "../widgets/ChoiceSelect";
import { ColumnGrid } from "./ColumnGrid";
import { addFkDescription, addsForeignKeyTo, foreignKeyColumns, readForeignKey } from "./foreignKeys";
import { ForeignKeyList, type ForeignKeyEntry } from "./ForeignKeyList";
import { ForeignKeyPanel } from "./ForeignKeyPanel";
import { isReorder, missingName, moveRow, newRow, newRowId, refusalText, type ForeignKey, type GridRow, type TableParams } from "./tableRows";
import { stageTable, tablePreview, type TableFormContext } from "./tableStaging";
import "./tableForm.css";

const RLS_CHOICES = [
  ["", "(unchanged)"],
  ["disable", "Disabled"],
  ["enable", "Enabled"],
  ["force", "Forced"],
] as const;

/** The params of a table form tab, every row with its identifier. */
function paramsOf(tab: FormTab): TableParams {
  const params = tab.form.params as unknown as TableParams;
  const columns = params.action.columns ?? [];
  if (columns.every((r) => typeof r.id === "string")) return params;
  return { ...params, action: { ...params.action, columns: columns.map((r) => (typeof r.id === "string" ? r : { ...r, id: newRowId() })) } };
}

/** Readiness of a reorder: null while fit (or unknown), else the refusal to show. */
function useReadiness(reorder: boolean, connectionId: string, schema: string, table: string): string | null {
  const [refusal, setRefusal] = useState<string | null>(null);
  useEffect(() => {
    setRefusal(null);
    if (!reorder) return;
    let current = true;
    api.getTableRebuildReadiness(connectionId, schema, table).then(
      (reply) => {
        const ready = reply as { ok?: boolean; reasons?: string[] };
        if (current) setRefusal(ready.ok === false ? refusalText(ready.reasons ?? []) : null);
      },
      () => current && setRefusal(null),
    );
    return () => {
      current = false;
    };
  }, [reorder, connectionId, schema, table]);
  return refusal;
}

/** The table form: the column grid, keys and options; it previews and stages its statements. */
export default function TableForm({ tab }: { tab: FormTab }) {
  const { target, form } = tab;
  const { connectionId } = target;
  const sqlite = dbTypeOf(connectionId) === "sqlite";
  const mode = form.mode;
  const params = paramsOf(tab);
  const { schema, name, action } = params;
  const rows = action.columns;
  const [view, setView] = useState<"visual" | "sql">("visual");
  const [busy, setBusy] = useState(false);
  const [stageError, setStageError] = useState<string | null>(null);
  const [panel, setPanel] = useState<{ column: string | null } | null>(null);
  const [listError, setListError] = useState<string | null>(null);
  const schemas = workspaceStore((state) => state.schemas);
  const section = useRef<HTMLElement>(null);
  const opened = useRef(tab.form.params);
  const touched = tab.form.params !== opened.current;
  useFirstFieldFocus(section);
  // A column added by its button: its name takes the focus once its row is drawn.
  const added = useRef(false);
  useEffect(() => {
    if (!added.current) return;
    added.current = false;
    section.current?.querySelector<HTMLElement>(`input[aria-label="Column ${rows.length} name"]`)?.focus();
  }, [rows.length]);

  // Every change goes through the store, read afresh, so that the row callbacks never change.
  const update = useCallback(
    (change: (p: TableParams) => TableParams) => {
      const now = tabStore.getState().tabs.find((t) => t.id === tab.id);
      if (now?.tabType !== "objectForm") return;
      tabStore.getState().updateFormTabParams(tab.id, change(paramsOf(now)) as unknown as Record<string, unknown>);
    },
    [tab.id],
  );
  const setAction = useCallback(
    (patch: Partial<TableParams["action"]>) => update((p) => ({ ...p, action: { ...p.action, ...patch } })),
    [update],
  );
  const setRows = useCallback((change: (rows: GridRow[]) => GridRow[]) => update((p) => ({ ...p, action: { ...p.action, columns: change(p.action.columns) } })), [update]);
  const onChange = useCallback((id: string, patch: Partial<GridRow>) => setRows((all) => all.map((r) => (r.id === id ? { ...r, ...patch } : r))), [setRows]);
  const onRemove = useCallback((id: string) => setRows((all) => all.filter((r) => r.id !== id)), [setRows]);
  const onForeignKey = useCallback((column: string) => setPanel({ column }), []);
  const onMove = useCallback((from: number, to: number) => setRows((all) => moveRow(all, from, to)), [setRows]);

  // Rows without identifiers (from a caller that knows none) get theirs once.
  useEffect(() => {
    if ((params as unknown) !== tab.form.params) update(() => params);
  });
  // SQLite has one schema for the form: main.
  useEffect(() => {
    if (sqlite && schema !== "main") update((p) => ({ ...p, schema: "main" }));
  }, [sqlite, schema, update]);

  const reorder = isReorder(action);
  const refusal = useReadiness(reorder, connectionId, schema, name);
  const ctx: TableFormContext = { target, sqlite, mode, description: form.description };
  const preview = usePreview(() => tablePreview(params, ctx), tab.form.params);

  const tablespaces = useOptionList<TablespaceInfo>(() => (sqlite ? Promise.resolve([]) : api.getTablespaces(connectionId)), [connectionId, sqlite]);
  const constraints = useOptionList<ConstraintInfo>(
    () => (mode === "edit" ? api.getConstraints(connectionId, schema) : Promise.resolve([])),
    [connectionId, schema, mode],
  );
  const own = constraints.filter((c) => c.table === name && /FOREIGN/i.test(c.definition));
  const markedNames = useMemo(() => new Set(own.flatMap((c) => foreignKeyColumns(c.definition))), [own.map((c) => c.definition).join("\u0000")]); // eslint-disable-line react-hooks/exhaustive-deps
  const queue = changesStore((state) => state.changesQueue);
  const queued = queue.filter((c) => c.type === "ddl" && isPendingOn(c, target) && addsForeignKeyTo(c.sql, schema, name));
  const toCreate = action.foreign_keys ?? [];
  const entries: ForeignKeyEntry[] = [
    ...toCreate.map((fk, index) => ({ source: "new" as const, index, view: fk })),
    ...queued.flatMap((c) => {
      const view = readForeignKey(c.sql, schema);
      return view ? [{ source: "queued" as const, changeId: c.id, view }] : [];
    }),
    ...own.flatMap((c) => {
      const view = readForeignKey(c.definition, schema);
      return view ? [{ source: "existing" as const, name: c.name, view }] : [];
    }),
  ];
  // Keys of a new table, and of a SQLite table (whose edit rebuilds it with them), join the list.
  const keysInRequest = mode === "create" || sqlite;

  const addForeignKey = async (fk: ForeignKey, types: Map<string, string>): Promise<string | null> => {
    if (!keysInRequest) {
      try {
        const statements = await api.buildObjectDdl(connectionId, "constraint", {
          schema,
          table: name,
          name: "",
          action: { op: "foreign_key", columns: fk.columns, ref_schema: fk.ref_schema, ref_table: fk.ref_table, ref_columns: fk.ref_columns, on_delete: fk.on_delete, on_update: fk.on_update },
        });
        stageStatements(statements, addFkDescription(fk), target, { schema, table: name });
      } catch (reason) {
        return errorText(reason);
      }
    }
    update((p) => ({
      ...p,
      action: {
        ...p.action,
        ...(keysInRequest ? { foreign_keys: [...(p.action.foreign_keys ?? []), fk] } : {}),
        columns: p.action.columns.map((r) => (fk.columns.includes(r.name) ? { ...r, type: types.get(r.name) ?? r.type, fk: true } : r)),
      },
    }));
    setPanel(null);
    return null;
  };

  const editEntry = (entry: ForeignKeyEntry) => {
    if (entry.source === "new") setAction({ foreign_keys: toCreate.filter((_, i) => i !== entry.index) });
    if (entry.source === "queued") changesStore.getState().removeChange(entry.changeId);
    setPanel({ column: entry.view.columns[0] ?? null });
  };
  const removeEntry = async (entry: ForeignKeyEntry) => {
    setListError(null);
    if (entry.source === "new") setAction({ foreign_keys: toCreate.filter((_, i) => i !== entry.index) });
    else if (entry.source === "queued") changesStore.getState().removeChange(entry.changeId);
    else {
      try {
        const statements = await api.buildObjectDdl(connectionId, "constraint", { schema, table: name, name: entry.name, action: { op: "drop" } });
        stageStatements(statements, `Drop FK ${entry.name}`, target, { schema, table: name });
      } catch (reason) {
        setListError(errorText(reason));
      }
    }
  };

  const stage = async () => {
    setBusy(true);
    setStageError(null);
    try {
      await stageTable(params, ctx);
      tabStore.getState().closeTab(tab.id);
    } catch (reason) {
      setStageError(errorText(reason));
      setBusy(false);
    }
  };

  // A form not yet typed in shows no complaint; after that, a missing name is named by its field.
  const missing = missingName(mode, name, rows);
  const error = stageError ?? (touched ? (missing ?? preview.error) : null);
  const blocked = preview.error !== null || missing !== null || refusal !== null || busy || rows.length === 0;
  const schemaChoices = schemas.includes(schema) ? schemas : [schema, ...schemas];

  return (
    <section ref={section} className="object-form table-form" aria-label={form.title}>
      <header className="object-form__header">
        <h2 className="object-form__heading">
          {formHeading(mode, "table")}
          {reorder && " (rebuild)"}
        </h2>
        <ViewSwitch view={view} onChange={setView} />
        <button type="button" className="btn btn--primary btn--small" disabled={blocked} onClick={() => void stage()}>
          {mode === "create" ? "Create Table" : "Stage"}
        </button>
      </header>
      {refusal !== null && (
        <p className="object-form__notice" role="status">
          {refusal}
        </p>
      )}
      {view === "sql" ? (
        <SqlPreview text={preview.text} engine={dbTypeOf(connectionId)} />
      ) : (
        <div className="object-form__body table-form__body">
          {mode === "create" && (
            <div className="object-form__fields">
              {!sqlite &&
                (schemas.length > 0 ? (
                  <SelectField label="Schema" value={schema} options={plainOptions(schemaChoices)} onChange={(s) => update((p) => ({ ...p, schema: s }))} />
                ) : (
                  <TextField label="Schema" value={schema} onChange={(s) => update((p) => ({ ...p, schema: s }))} />
                ))}
              <TextField label="Name" placeholder="Table name" value={name} onChange={(n) => update((p) => ({ ...p, name: n }))} />
            </div>
          )}
          <section className="table-form__section" aria-label="Columns">
            <div className="table-form__section-head">
              <h3 className="table-form__section-title">Columns ({rows.length})</h3>
            </div>
            <ColumnGrid
              rows={rows}
              markedNames={markedNames}
              mode={mode}
              sqlite={sqlite}
              onChange={onChange}
              onRemove={onRemove}
              onForeignKey={onForeignKey}
              onMove={onMove}
            />
            <button
              type="button"
              className="btn btn--small"
              onClick={() => {
                added.current = true;
                setRows((all) => [...all, newRow(all.length === 0)]);
              }}
            >
              Add column
            </button>
          </section>
          {!sqlite && (
            <div className="object-form__fields">
              <SelectField
                label="Tablespace"
                value={action.tablespace ?? ""}
                options={[["", "(default)"], ...plainOptions(tablespaces.map((t) => String(t.name ?? "")).filter((n) => n !== ""))]}
                onChange={(t) => setAction({ tablespace: t === "" ? null : t })}
              />
              {mode === "edit" && (
                <FormRow label="Row level security">
                  <ChoiceSelect
                    className="field field--input"
                    aria-label="Row level security"
                    value={action.rls ?? ""}
                    onChoose={(chosen) => {
                      const rls = chosen as "" | "disable" | "enable" | "force";
                      update((p) => {
                        const { rls: _dropped, ...rest } = p.action;
                        return { ...p, action: rls === "" ? rest : { ...rest, rls } };
                      });
                    }}
                  >
                    {RLS_CHOICES.map(([v, label]) => (
                      <option key={v} value={v}>
                        {label}
                      </option>
                    ))}
                  </ChoiceSelect>
                </FormRow>
              )}
            </div>
          )}
          <ForeignKeyList table={name} entries={entries} onAdd={() => setPanel({ column: null })} onEdit={editEntry} onRemove={(e) => void removeEntry(e)} />
          {listError !== null && (
            <p className="object-form__error" role="alert">
              {listError}
            </p>
          )}
        </div>
      )}
      {error !== null && (
        <p className="object-form__error" role="alert">
          {error}
        </p>
      )}
      {panel && (
        <ForeignKeyPanel
          connectionId={connectionId}
          schema={schema}
          table={name}
          rows={rows}
          column={panel.column}
          onAdd={addForeignKey}
          onClose={() => setPanel(null)}
        />
      )}
    </section>
  );
}
