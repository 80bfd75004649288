import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { memo } from "react";
import { Checkbox } from "../widgets/Checkbox";
import { ChoiceSelect } from "../widgets/ChoiceSelect";
import { GripIcon, KeyIcon, LinkIcon, SlidersIcon, TrashIcon } from "../widgets/icons";
import { Menu } from "../widgets/Menu";
import { takesAutoIncrement, type GridRow } from "./tableRows";

export const SQLITE_TYPES = ["integer", "real", "text", "blob", "numeric"] as const;
export const OTHER_TYPES = [
  "int", "int8", "int2", "serial", "bigserial", "smallserial", "text", "varchar", "char", "bool", "numeric", "real",
  "float8", "date", "time", "timestamp", "timestamptz", "interval", "uuid", "json", "jsonb", "bytea", "inet", "cidr",
  "macaddr", "money",
] as const;

/** The types offered for a row: the engine's list, with the row's own type when it is not in it. */
export function typeChoices(sqlite: boolean, current: string): readonly string[] {
  const list: readonly string[] = sqlite ? SQLITE_TYPES : OTHER_TYPES;
  return list.includes(current) ? list : [current, ...list];
}

export interface ColumnRowProps {
  row: GridRow;
  index: number;
  mode: "create" | "edit";
  sqlite: boolean;
  /** The column carries a foreign key (attached here, or found on the table). */
  marked: boolean;
  onChange: (id: string, patch: Partial<GridRow>) => void;
  onRemove: (id: string) => void;
  onForeignKey: (column: string) => void;
}

/** One row of the column grid; drawn again only when its own props change. */
export const ColumnRow = memo(function ColumnRow({ row, index, mode, sqlite, marked, onChange, onRemove, onForeignKey }: ColumnRowProps) {
  const sortable = useSortable({ id: row.id });
  const style = { transform: CSS.Translate.toString(sortable.transform), transition: sortable.transition };
  const n = index + 1;
  const set = (patch: Partial<GridRow>) => onChange(row.id, patch);
  const create = mode === "create";
  // Auto-increment on SQLite needs the row to be the key.
  const offersAuto = create && takesAutoIncrement(row.type) && (!sqlite || row.is_pk);
  return (
    <tr ref={sortable.setNodeRef} role="row" style={style} className={`table-form__row${sortable.isDragging ? " table-form__row--dragging" : ""}`}>
      <td role="cell">
        <button
          type="button"
          ref={sortable.setActivatorNodeRef}
          className="icon-button icon-button--tiny table-form__handle"
          aria-label="Drag to reorder"
          title="Drag to reorder"
          {...sortable.attributes}
          {...sortable.listeners}
        >
          <GripIcon size="0.8rem" />
        </button>
      </td>
      <td role="cell" className="table-form__position">{n}</td>
      <td role="cell">
        <div className="table-form__name">
          {row.is_pk && <KeyIcon size="0.8rem" aria-label="Primary key" />}
          <input
            className="field field--input"
            aria-label={`Column ${n} name`}
            placeholder="name"
            value={row.name}
            spellCheck={false}
            onChange={(event) => set({ name: event.target.value })}
          />
          {!row.is_pk && (
            <button
              type="button"
              className={`icon-button icon-button--tiny${marked ? " icon-button--accent" : ""}`}
              aria-label={marked ? "This column has a foreign key" : "Set foreign key"}
              title={marked ? "This column has a foreign key" : "Set foreign key"}
              onClick={() => onForeignKey(row.name)}
            >
              <LinkIcon size="0.8rem" />
            </button>
          )}
        </div>
      </td>
      <td role="cell">
        <ChoiceSelect className="field field--input" aria-label={`Column ${n} type`} value={row.type} onChoose={(type) => set({ type })}>
          {typeChoices(sqlite, row.type).map((t) => (
            <option key={t} value={t}>
              {t}
            </option>
          ))}
        </ChoiceSelect>
      </td>
      <td role="cell">
        <input
          className="field field--input table-form__params"
          aria-label={`Column ${n} parameters`}
          placeholder="length"
          value={row.params ?? ""}
          onChange={(event) => set({ params: event.target.value })}
        />
      </td>
      <td role="cell">
        <div className="table-form__default">
          <label className="object-form__check">
            <input type="checkbox" checked={row.default !== null} onChange={(event) => set({ default: event.target.checked ? "" : null })} />
            <span>Has default</span>
          </label>
          <input
            className="field field--input"
            aria-label={`Column ${n} default`}
            placeholder="default"
            disabled={row.default === null}
            value={row.default ?? ""}
            onChange={(event) => set({ default: event.target.value })}
          />
        </div>
      </td>
      <td role="cell" className="table-form__actions">
        <Menu label={<SlidersIcon size="0.85rem" />} ariaLabel="Column settings" triggerClassName="icon-button icon-button--tiny" align="end">
          {() => (
            <div role="group" aria-label={`Column ${n} settings`}>
              {create ? (
                <Checkbox checked={row.is_pk} onChange={() => set({ is_pk: !row.is_pk })}>
                  Primary key
                </Checkbox>
              ) : (
                <label className="check-row check-row--disabled">
                  <input type="checkbox" className="check-row__input" checked={row.is_pk} disabled readOnly />
                  <span className="check-row__label">Primary key</span>
                </label>
              )}
              {offersAuto && (
                <Checkbox checked={row.auto_increment === true} onChange={() => set({ auto_increment: !row.auto_increment })}>
                  Auto-Increment
                </Checkbox>
              )}
              {create && (
                <Checkbox checked={row.unique === true} onChange={() => set({ unique: !row.unique })}>
                  Unique
                </Checkbox>
              )}
              <Checkbox checked={row.nullable} onChange={() => set({ nullable: !row.nullable })}>
                Nullable
              </Checkbox>
            </div>
          )}
        </Menu>
        <button type="button" className="icon-button icon-button--tiny icon-button--danger" aria-label="Remove column" title="Remove column" onClick={() => onRemove(row.id)}>
          <TrashIcon size="0.8rem" />
        </button>
      </td>
    </tr>
  );
});
