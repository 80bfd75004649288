import type { FormKind, FormMode, FormOpening } from "../stores/tabStore";
import type { ObjectItem } from "../workspace/items";
import { readRoutineDefinition } from "./routineDefinition";

/** What a foreign key does when its referenced row is updated or deleted. */
export const REFERENTIAL_ACTIONS = ["NO ACTION", "RESTRICT", "CASCADE", "SET NULL", "SET DEFAULT"] as const;

/** The word for a kind in titles; a hypertable opens the table form. */
export type KindWord = FormKind | "hypertable";

const text = (value: unknown, fallback = ""): string => (typeof value === "string" ? value : fallback);
const flag = (value: unknown, fallback: boolean): boolean => (typeof value === "boolean" ? value : fallback);
const texts = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : [];
const numberOr = (value: unknown, fallback: number): number =>
  typeof value === "number" && Number.isFinite(value) ? value : fallback;

/** The trigger events of a catalog text: split at commas, bars or the word OR, trimmed, empties dropped. */
export const splitEvents = (events: string): string[] =>
  events
    .split(/,|\||\bor\b/i)
    .map((e) => e.trim())
    .filter((e) => e !== "");

/** A comma-separated list, trimmed, empties dropped. */
export const splitList = (value: string): string[] =>
  value
    .split(",")
    .map((v) => v.trim())
    .filter((v) => v !== "");

// A sequence's numbers as the server lists them, each falling back to a new sequence's.
const SEQUENCE_DEFAULTS = { increment: "1", min_value: "1", max_value: "9223372036854775807", start: "1" };

/** What a role is a member of, and which of those it may pass on. */
export function roleMemberships(item: ObjectItem | null): { members: string[]; admin_members: string[] } {
  const memberships = Array.isArray(item?.memberships) ? (item.memberships as ObjectItem[]) : [];
  const named = memberships.filter((m) => typeof m.role === "string");
  return {
    members: named.map((m) => m.role as string),
    admin_members: named.filter((m) => m.admin_option === true).map((m) => m.role as string),
  };
}

/** A role's attributes as the edit request's `previous` holds them: what the form found. */
export function roleState(item: ObjectItem | null) {
  return {
    login: flag(item?.can_login, false),
    superuser: flag(item?.superuser, false),
    createdb: flag(item?.create_db, false),
    createrole: flag(item?.create_role, false),
    inherit: flag(item?.inherit, true),
    replication: flag(item?.replication, false),
    bypassrls: flag(item?.bypass_rls, false),
    connection_limit: numberOr(item?.connection_limit, -1),
    valid_until: text(item?.valid_until),
    ...roleMemberships(item),
  };
}

function actionFor(kind: FormKind, item: ObjectItem | null, mode: FormMode): Record<string, unknown> {
  const edit = mode === "edit" && item !== null;
  const from = edit ? item : null;
  switch (kind) {
    case "sequence":
      return {
        op: "create",
        increment: text(from?.increment, SEQUENCE_DEFAULTS.increment),
        min_value: text(from?.min_value, SEQUENCE_DEFAULTS.min_value),
        max_value: text(from?.max_value, SEQUENCE_DEFAULTS.max_value),
        start: text(from?.start_value, SEQUENCE_DEFAULTS.start),
        cycle: flag(from?.cycle, false),
      };
    case "enum":
      return { op: "create", labels: texts(from?.labels) };
    case "extension":
      return { op: "create", version: typeof from?.version === "string" ? from.version : null };
    case "index":
      return {
        op: "create",
        unique: flag(from?.is_unique, false),
        method: text(from?.method),
        columns: texts(from?.columns),
        predicate: null,
      };
    case "constraint":
      if (from?.contype === "UNIQUE") return { op: "unique", columns: texts(from.columns) };
      return { op: "check", expression: text(from?.definition) };
    case "function":
    case "procedure":
      return from ? readRoutineDefinition(from).action : routineBlank();
    case "trigger":
      return {
        op: "create",
        table: text(from?.table_name, text(from?.table)),
        timing: text(from?.action_timing, "BEFORE"),
        events: from ? splitEvents(text(from.event_manipulation, text(from.events))) : ["INSERT"],
        orientation: text(from?.action_orientation, "ROW").toUpperCase() || "ROW",
        function_schema: "",
        function_name: "",
        function_args: [],
        when: null,
      };
    case "table":
      return edit ? { op: "edit", columns: [], old_columns: [] } : { op: "create", columns: [] };
    case "role":
      return {
        op: edit ? "edit" : "create",
        ...roleState(from),
        password: "",
        ...(edit ? { previous: roleState(from) } : {}),
      };
  }
}

const routineBlank = () => ({
  op: "create_or_replace",
  args: [],
  return_type: null,
  language: "plpgsql",
  body: "",
  volatility: null,
  strict: false,
});

/**
 * The request a form starts with: from the selected object in edit mode, from blanks in create
 * mode. `schema` is the tab's schema (the object's own when left out).
 */
export function defaultFormParams(
  kind: FormKind,
  item: ObjectItem | null,
  mode: FormMode,
  schema?: string,
): Record<string, unknown> {
  const edit = mode === "edit" && item !== null;
  const tabSchema = schema ?? (text(item?.schema) || "public");
  const name = edit ? text(item.name) : "";
  const action = actionFor(kind, item, mode);
  if (kind === "trigger") action.function_schema = tabSchema;
  switch (kind) {
    case "index":
    case "constraint":
      return { schema: tabSchema, table: text(item?.table), name, action };
    case "function":
    case "procedure":
      return { schema: tabSchema, name, is_procedure: kind === "procedure", action };
    default:
      return { schema: tabSchema, name, action };
  }
}

/** The request that drops the selected object. */
export function dropParams(kind: FormKind, item: ObjectItem): Record<string, unknown> {
  const schema = text(item.schema);
  const name = text(item.name);
  switch (kind) {
    case "trigger":
      return { schema, name, action: { op: "drop", table: text(item.table, text(item.table_name)) } };
    case "index":
    case "constraint":
      return { schema, table: text(item.table), name, action: { op: "drop" } };
    case "function":
    case "procedure":
      return {
        schema,
        name,
        is_procedure: kind === "procedure",
        action: { op: "drop", arg_types: texts(item.argument_types) },
      };
    default:
      return { schema, name, action: { op: "drop" } };
  }
}

/** The word a drop's description names the kind with. */
export const dropWord = (kind: FormKind) => (kind === "enum" ? "type" : kind);

/** "Create {word}" or "Edit {word}". */
export const formTitle = (mode: FormMode, word: KindWord) => `${mode === "edit" ? "Edit" : "Create"} ${word}`;

/** "Create {name}" or "Edit {name}", the kind word standing in for an empty name. */
export const formDescription = (mode: FormMode, word: KindWord, name: string) =>
  `${mode === "edit" ? "Edit" : "Create"} ${name === "" ? word : name}`;

/** The form kind a list's word opens. */
export const formKindOf = (word: KindWord): FormKind => (word === "hypertable" ? "table" : word);

/**
 * A form tab for the object actions menu ("Create…", "Edit…") of an object list. In create
 * mode the schema is the current one, else the item's, else "public"; in edit mode the item's.
 */
export function objectFormOpening(
  word: KindWord,
  item: ObjectItem | null,
  mode: FormMode,
  currentSchema: string | null,
): FormOpening {
  const kind = formKindOf(word);
  const itemSchema = text(item?.schema);
  const schema = mode === "edit" ? itemSchema || "public" : currentSchema || itemSchema || "public";
  const name = mode === "edit" ? text(item?.name) : "";
  const params = defaultFormParams(kind, item, mode, schema);
  const notice = (kind === "function" || kind === "procedure") && mode === "edit" && item
    ? readRoutineDefinition(item).notice
    : null;
  return {
    kind,
    mode,
    schema,
    name,
    params,
    title: formTitle(mode, word),
    description: formDescription(mode, word, name),
    ...(notice ? { notice } : {}),
  };
}

/** The create form of a list's create button: title and description "Create {word}". */
export function createFormOpening(word: KindWord, schema: string | null): FormOpening {
  const kind = formKindOf(word);
  const tabSchema = schema || "public";
  return {
    kind,
    mode: "create",
    schema: tabSchema,
    name: "",
    params: defaultFormParams(kind, null, "create", tabSchema),
    title: formTitle("create", word),
    description: formTitle("create", word),
  };
}
