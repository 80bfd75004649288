import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { keepClearMoved } from "../../widgets/keepClear";
import type { CellValue, ColumnInfo } from "../../api/types";
import { ChoiceSelect } from "../../widgets/ChoiceSelect";
import {
  booleanChoiceOf,
  booleanChoices,
  committedValue,
  cellEditorKind,
  type EditorMove,
  initialEditorText,
  isIntegerType,
  isMultiline,
  takesTypedStart,
} from "../model/cellEditor";
import { FkOptionList } from "./FkOptionList";
import { LONG_TEXT_CHARS, LongTextField } from "./LongTextField";
import type { FkChoices } from "../model/fkOptions";

export interface CellEditorProps {
  column: ColumnInfo;
  value: CellValue | undefined;
  dbType: string;
  enumLabels: string[] | undefined;
  fkChoices: FkChoices | undefined;
  /** The character typed on the cell that opened the editor: the text starts with it instead. */
  typed?: string;
  onCommit: (value: CellValue, move: EditorMove) => void;
  /** Ends the edit without staging; the cell keeps the focus unless `move` says otherwise. */
  onCancel: (move: EditorMove) => void;
}

const INPUT_TYPES = { date: "date", time: "time" } as const;

const moveOf = (event: KeyboardEvent): EditorMove => (event.shiftKey ? "previous" : "next");

/**
 * The typed editor of one cell: Enter commits, Tab and Shift+Tab commit and
 * move on, Escape cancels. A select commits on a change of the enum, and the
 * boolean one on Enter or when it loses the focus, so that stepping through
 * its choices with the arrows stages nothing.
 */
export function CellEditor({ column, value, dbType, enumLabels, fkChoices, typed, onCommit, onCancel }: CellEditorProps) {
  const kind = cellEditorKind(column.data_type, value);
  const seeded = typed !== undefined && (fkChoices !== undefined || takesTypedStart(kind, enumLabels !== undefined));
  const [text, setText] = useState(() => (seeded ? typed : initialEditorText(value, column)));
  const [error, setError] = useState<string | null>(null);
  const field = useRef<HTMLInputElement & HTMLTextAreaElement & HTMLSelectElement>(null);
  // Set once the edit has ended, so that the blur of a field on its way out commits nothing more.
  const settled = useRef(false);
  const empty = column.is_nullable ? "NULL" : "—";

  useEffect(() => {
    const element = field.current;
    element?.focus();
    // What was typed is kept, the caret after it; otherwise the whole value is selected.
    if (!element || element.tagName === "SELECT") return;
    if (seeded) element.setSelectionRange(element.value.length, element.value.length);
    else element.select();
  }, [seeded]);

  // Its message appeared or went: what floats over the grid keeps clear of it.
  useLayoutEffect(keepClearMoved, [error]);

  const finish = (value: CellValue, move: EditorMove) => {
    if (settled.current) return;
    settled.current = true;
    onCommit(value, move);
  };
  const cancel = (move: EditorMove) => {
    if (settled.current) return;
    settled.current = true;
    onCancel(move);
  };
  const commitText = (entered: string, move: EditorMove = null) => {
    const result = committedValue(entered, column);
    if ("error" in result) setError(result.error);
    else finish(result.value, move);
  };
  const onKeyDown = (event: KeyboardEvent) => {
    event.stopPropagation();
    if (event.key === "Escape") {
      event.preventDefault();
      cancel(null);
    } else if (event.key === "Tab") {
      event.preventDefault();
      commitText(text, moveOf(event));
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
      <ChoiceSelect {...common} value={text} onChoose={commitText}>
        <option value="">{empty}</option>
        {enumLabels.map((label) => (
          <option key={label} value={label}>
            {label}
          </option>
        ))}
      </ChoiceSelect>
    );
  } else if (fkChoices) {
    return (
      <FkOptionList
        column={column}
        choices={fkChoices}
        initial={text}
        typed={seeded}
        onCommit={(entered, move) => commitText(entered, move)}
        onCancel={cancel}
        error={error}
      />
    );
  } else if (kind === "boolean") {
    const { options, valueOf } = booleanChoices(dbType, column.is_nullable);
    const choose = (move: EditorMove) => finish(valueOf(field.current?.value ?? ""), move);
    control = (
      <select
        {...common}
        defaultValue={booleanChoiceOf(value)}
        onBlur={() => choose(null)}
        onKeyDown={(event) => {
          event.stopPropagation();
          if (event.key === "Escape") {
            event.preventDefault();
            cancel(null);
          } else if (event.key === "Enter" || event.key === "Tab") {
            event.preventDefault();
            choose(event.key === "Tab" ? moveOf(event) : null);
          }
        }}
      >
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
      kind === "text" && text.length > LONG_TEXT_CHARS ? (
        <LongTextField
          text={text}
          label={`Edit ${column.name}`}
          onCommit={(entered) => commitText(entered)}
          onMove={(entered, backwards) => commitText(entered, backwards ? "previous" : "next")}
          onCancel={() => cancel(null)}
        />
      ) : kind === "text" && isMultiline(column.data_type) ? (
        <textarea {...common} value={text} placeholder={placeholder} rows={3} onChange={(e) => change(e.target.value)} />
      ) : (
        <input
          {...common}
          // A date-time stays a text field: a picker cannot hold microseconds or an offset. A
          // number is typed as text too: a number field reads a typo as blank, which is NULL.
          type={kind === "date" || kind === "time" ? INPUT_TYPES[kind] : "text"}
          inputMode={kind === "number" ? (isIntegerType(column.data_type) ? "numeric" : "decimal") : undefined}
          step={kind === "time" ? 1 : undefined}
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
        <div className="grid-editor__error" role="alert" data-keep-clear="">
          {error}
        </div>
      )}
    </div>
  );
}
