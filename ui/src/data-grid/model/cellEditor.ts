import type { CellValue, ColumnInfo } from "../../api/types";
import { valueText } from "./cellValue";

export type EditorKind = "date" | "datetime" | "time" | "boolean" | "number" | "text";

/** Where the focus goes once the editor is done: the next or previous cell, or nowhere else. */
export type EditorMove = "next" | "previous" | null;

const NUMBER_TYPES = new Set([
  "integer", "bigint", "smallint", "int", "int2", "int4", "int8", "tinyint", "mediumint", "numeric", "decimal",
  "real", "double", "double precision", "float", "float4", "float8", "money", "serial", "bigserial", "smallserial",
]);
const INTEGER_TYPES = new Set([
  "integer", "bigint", "smallint", "int", "int2", "int4", "int8", "tinyint", "mediumint", "serial", "bigserial",
  "smallserial",
]);

const normalType = (dataType: string) => dataType.trim().toLowerCase();

export function editorKind(dataType: string): EditorKind {
  const type = normalType(dataType);
  if (type === "date") return "date";
  if (type.includes("timestamp") || type === "datetime") return "datetime";
  if (type === "time" || type === "timetz" || type.startsWith("time ")) return "time";
  if (type === "boolean" || type === "bool") return "boolean";
  if (NUMBER_TYPES.has(type)) return "number";
  return "text";
}

/**
 * The editor of one cell: PostgreSQL's infinite dates and timestamps
 * ("infinity", "-infinity") are edited as text, which no date picker holds.
 */
export function cellEditorKind(dataType: string, value: CellValue | undefined): EditorKind {
  const kind = editorKind(dataType);
  const infinite = value === "infinity" || value === "-infinity";
  return infinite && (kind === "date" || kind === "datetime") ? "text" : kind;
}

export const isIntegerType = (dataType: string) => INTEGER_TYPES.has(normalType(dataType));

/** Text types take a multi-line field; other free text a one-line one. */
export const isMultiline = (dataType: string) => /json|text/.test(normalType(dataType));

const hasZone = (dataType: string) => {
  const type = normalType(dataType);
  return type === "timestamptz" || type === "timestamp with time zone";
};

const DATE_TIME = /^(\d{4}-\d{2}-\d{2})[T ](\d{2}:\d{2})(:\d{2}(?:\.\d+)?)?(Z|[+-]\d{2}(?::?\d{2})?)?$/;

/**
 * A date-time text in the form the editor holds and stages: a blank between
 * date and time, seconds added only where none were typed, and for a column
 * with a time zone an offset (UTC, as the grid shows) where none was typed.
 * Text of another shape is left for the database to judge.
 */
export function normaliseDateTime(text: string, dataType: string): string {
  const match = DATE_TIME.exec(text.trim());
  if (!match) return text;
  const [, date, minutes, seconds, zone] = match;
  const offset = zone ?? (hasZone(dataType) ? "+00:00" : "");
  return `${date} ${minutes}${seconds ?? ":00"}${offset}`;
}

/** What the editor shows when it opens on a cell. */
export function initialEditorText(value: CellValue | undefined, column: ColumnInfo): string {
  if (value === null || value === undefined) return "";
  const text = valueText(value);
  return editorKind(column.data_type) === "datetime" ? normaliseDateTime(text, column.data_type) : text;
}

export const NOT_NULL_MESSAGE = "This column cannot be NULL";
export const NOT_WHOLE_NUMBER_MESSAGE = "Enter a whole number";
export const NOT_NUMBER_MESSAGE = "Enter a number";

const WHOLE_NUMBER = /^[+-]?\d+$/;
const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;
// Floating-point columns also hold these three.
const FLOAT_WORDS = /^[+-]?(nan|infinity|inf)$/i;
const FLOAT_TYPES = new Set(["real", "double", "double precision", "float", "float4", "float8"]);
// Money is written with a currency sign and group separators as often as without.
const MONEY = /^[+-]?\$?(\d[\d,]*(\.\d*)?|\.\d+)$/;

/**
 * Why a number column's text is no number of its kind, or null when it is one:
 * a typo must not reach the queue as something else.
 */
export function numberProblem(text: string, dataType: string): string | null {
  const type = normalType(dataType);
  const entered = text.trim();
  if (INTEGER_TYPES.has(type)) return WHOLE_NUMBER.test(entered) ? null : NOT_WHOLE_NUMBER_MESSAGE;
  if (type === "money") return MONEY.test(entered) ? null : NOT_NUMBER_MESSAGE;
  if (DECIMAL.test(entered)) return null;
  if (FLOAT_TYPES.has(type) && FLOAT_WORDS.test(entered)) return null;
  if (type === "numeric" || type === "decimal") return /^nan$/i.test(entered) ? null : NOT_NUMBER_MESSAGE;
  return NOT_NUMBER_MESSAGE;
}

export type Committed = { value: CellValue } | { error: string };

/**
 * The value an editor's text stands for: blank is NULL where the column takes
 * it; text-like columns keep a blank text; other columns refuse it. A number
 * column refuses text that is no number of its kind.
 */
export function committedValue(text: string, column: ColumnInfo): Committed {
  if (text.trim() === "") {
    if (column.is_nullable) return { value: null };
    if (/char|text|uuid|bit/.test(normalType(column.data_type))) return { value: text };
    return { error: NOT_NULL_MESSAGE };
  }
  const kind = editorKind(column.data_type);
  if (kind === "datetime") return { value: normaliseDateTime(text, column.data_type) };
  if (kind === "number") {
    const problem = numberProblem(text, column.data_type);
    if (problem) return { error: problem };
  }
  return { value: text };
}

/**
 * Whether the committed value is the loaded one: date-times compare after the
 * editor's normalising, everything else by type and value.
 */
export function unchanged(next: CellValue, loaded: CellValue | undefined, column: ColumnInfo): boolean {
  const a = next ?? null;
  const b = loaded ?? null;
  if (a === null || b === null) return a === b;
  if (editorKind(column.data_type) === "datetime" && typeof a === "string") {
    return normaliseDateTime(a, column.data_type) === normaliseDateTime(valueText(b), column.data_type);
  }
  // A number typed back as it was shown is the same number.
  if (editorKind(column.data_type) === "number" && typeof a === "string" && typeof b !== "object") {
    return a.trim() === valueText(b);
  }
  return JSON.stringify(a) === JSON.stringify(b);
}

export interface SelectOption {
  value: string;
  label: string;
}

/**
 * The boolean select's choices and what each stages: SQLite keeps booleans as
 * 1 and 0 (a text "true" would stay text there); other engines take booleans.
 */
export function booleanChoices(dbType: string, nullable: boolean): { options: SelectOption[]; valueOf: (choice: string) => CellValue } {
  const sqlite = dbType === "sqlite";
  const options: SelectOption[] = [
    { value: "", label: nullable ? "NULL" : "—" },
    { value: "true", label: "true" },
    { value: "false", label: "false" },
  ];
  const valueOf = (choice: string): CellValue =>
    choice === "" ? null : sqlite ? (choice === "true" ? 1 : 0) : choice === "true";
  return { options, valueOf };
}

/** The boolean choice a loaded value preselects: true/1 and false/0. */
export function booleanChoiceOf(value: CellValue | undefined): string {
  if (value === true || value === 1 || value === "1" || value === "true" || value === "t") return "true";
  if (value === false || value === 0 || value === "0" || value === "false" || value === "f") return "false";
  return "";
}

/** What a key press on a focused cell types: one character, without a command modifier. */
export function typedCharacter(key: string, modifiers: { ctrlKey: boolean; metaKey: boolean; altKey: boolean }): string | null {
  if (modifiers.ctrlKey || modifiers.metaKey || modifiers.altKey) return null;
  return [...key].length === 1 ? key : null;
}

/**
 * Whether the editor opened by typing starts with the typed character: a field of free text
 * does; a select, a check and a date or time picker open as they would by Enter.
 */
export function takesTypedStart(kind: EditorKind, choices: boolean): boolean {
  return !choices && (kind === "text" || kind === "number" || kind === "datetime");
}
