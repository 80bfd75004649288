import type { ForeignKeyView } from "./foreignKeys";

/** One entry of the list, and where it comes from. */
export type ForeignKeyEntry =
  | { source: "new"; index: number; view: ForeignKeyView }
  | { source: "queued"; changeId: string; view: ForeignKeyView }
  | { source: "existing"; name: string; view: ForeignKeyView };

const columnsOf = (table: string, columns: readonly string[]) => `${table}(${columns.join(", ")})`;

function actions(view: ForeignKeyView) {
  const parts = [];
  if (view.on_delete) parts.push(`ON DELETE ${view.on_delete}`);
  if (view.on_update) parts.push(`ON UPDATE ${view.on_update}`);
  return parts.length > 0 ? ` ${parts.join(" ")}` : "";
}

export interface ForeignKeyListProps {
  table: string;
  entries: readonly ForeignKeyEntry[];
  onAdd: () => void;
  onEdit: (entry: ForeignKeyEntry) => void;
  onRemove: (entry: ForeignKeyEntry) => void;
}

/** The table's foreign keys: those to create, those queued, and those it has. */
export function ForeignKeyList({ table, entries, onAdd, onEdit, onRemove }: ForeignKeyListProps) {
  return (
    <section className="table-form__section" aria-label="Foreign keys">
      <div className="table-form__section-head">
        <h3 className="table-form__section-title">Foreign keys</h3>
        <button type="button" className="btn btn--small" onClick={onAdd}>
          Add FK
        </button>
      </div>
      {entries.length === 0 ? (
        <p className="object-form__muted">No foreign keys listed.</p>
      ) : (
        <ul className="table-form__fks">
          {entries.map((entry, i) => (
            <li key={`${entry.source}-${i}`} className="table-form__fk">
              <div>
                <div className="object-form__muted">
                  Foreign key relation to: {entry.view.ref_schema}.{entry.view.ref_table}
                </div>
                <div className="table-form__fk-line">
                  {columnsOf(table || "unnamed table", entry.view.columns)} → {columnsOf(entry.view.ref_table, entry.view.ref_columns)}
                  {actions(entry.view)}
                </div>
              </div>
              <button type="button" className="btn btn--small" onClick={() => onEdit(entry)}>
                Edit
              </button>
              <button type="button" className="btn btn--small" onClick={() => onRemove(entry)}>
                Remove
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
