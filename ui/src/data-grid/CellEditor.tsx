import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import type { CellValue, ColumnInfo } from "../api/types";
import {
  booleanChoiceOf,
  booleanChoices,
  committedValue,
  cellEditorKind,
  initialEditorText,
  isIntegerType,
  isMultiline,
} from "./cellEditor";
import { FkOptionList } from "./FkOptionList";
import type { FkChoices } from "./fkOptions";

export interface CellEditorProps {
  column: ColumnInfo;
  value: CellValue | undefined;
  dbType: string;
  enumLabels: string[] | undefined;
  fkChoices: FkChoices | undefined;
  onCommit: (value: CellValue) => void;
  onCancel: () => void;
}

const INPUT_TYPES = { date: "date", time: "time", number: "number" } as const;

/** The typed editor of one cell; Enter or a choice commits, Escape cancels. */
export function CellEditor({ column, value, dbType, enumLabels, fkChoices, onCommit, onCancel }: CellEditorProps) {
  const [text, setText] = useState(() => initialEditorText(value, column));
  const [error, setError] = useState<string | null>(null);
  const field = useRef<HTMLInputElement & HTMLTextAreaElement & HTMLSelectElement>(null);
  const kind = cellEditorKind(column.data_type, value);
  const empty = column.is_nullable ? "NULL" : "—";

  useEffect(() => {
    const element = field.current;
    element?.focus();
    if (element && "select" in element && element.tagName !== "SELECT") element.select();
  }, []);

  const commitText = (entered: string) => {
    const result = committedValue(entered, column);
    if ("error" in result) setError(result.error);
    else onCommit(result.value);
  };
  const onKeyDown = (event: KeyboardEvent) => {
    event.stopPropagation();
    if (event.key === "Escape") {
      event.preventDefault();
      onCancel();
    } else if (event.key === "Enter" && !(event.shiftKey && event.currentTarget.tagName === "TEXTAREA")) {
      event.preventDefault();
      commitText(text);
    }
  };
  const common = {
    ref: field,
    className: "grid-editor__field",
    "aria-label": `Edit ${column.name}`,
    onKeyDown,
  };

  let control;
  if (enumLabels) {
    control = (
      <select {...common} value={text} onChange={(e) => commitText(e.target.value)}>
        <option value="">{empty}</option>
        {enumLabels.map((label) => (
          <option key={label} value={label}>
            {label}
          </option>
        ))}
      </select>
    );
  } else if (fkChoices) {
    return (
      <FkOptionList
        column={column}
        choices={fkChoices}
        initial={text}
        onCommit={(entered) => commitText(entered)}
        onCancel={onCancel}
      />
    );
  } else if (kind === "boolean") {
    const { options, valueOf } = booleanChoices(dbType, column.is_nullable);
    control = (
      <select {...common} defaultValue={booleanChoiceOf(value)} onChange={(e) => onCommit(valueOf(e.target.value))}>
        {options.map((option) => (
          <option key={option.value} value={option.value}>
            {option.value === "" ? empty : option.label}
          </option>
        ))}
      </select>
    );
  } else {
    const change = (next: string) => {
      setText(next);
      setError(null);
    };
    const placeholder = column.is_nullable ? "NULL" : undefined;
    control =
      kind === "text" && isMultiline(column.data_type) ? (
        <textarea {...common} value={text} placeholder={placeholder} rows={3} onChange={(e) => change(e.target.value)} />
      ) : (
        <input
          {...common}
          // A date-time stays a text field: a picker cannot hold microseconds or an offset.
          type={kind === "date" || kind === "time" || kind === "number" ? INPUT_TYPES[kind] : "text"}
          step={kind === "number" ? (isIntegerType(column.data_type) ? 1 : "any") : kind === "time" ? 1 : undefined}
          value={text}
          placeholder={placeholder}
          onChange={(e) => change(e.target.value)}
        />
      );
  }
  return (
    <div className="grid-editor">
      {control}
      {error && (
        <div className="grid-editor__error" role="alert">
          {error}
        </div>
      )}
    </div>
  );
}
