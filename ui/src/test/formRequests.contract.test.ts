import { readFileSync, writeFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import type { TableNode } from "../api/types";
import type { FormKind } from "../stores/tabStore";
import { foreignKeyOf } from "../table-form/foreignKeys";
import { optionsAction } from "../table-form/tableStaging";
import { newRow, rowsOf, tableRequest, type TableParams } from "../table-form/tableRows";
import { privilegeRequest } from "../objects-view/panels/privileges";
import { column, pk } from "./queueRecords";
import { defaultFormParams, dropParams } from "../forms/formParams";
import { referenceChoice } from "../object-forms/kinds/ConstraintForm";
import { placeValue } from "../object-forms/kinds/EnumForm";
import { connectionLimit, toggleMember } from "../object-forms/kinds/RoleForm";
import { readRoutineDefinition } from "../forms/routineDefinition";

// The requests the forms send, in an order a database can run them in: the backend replays the
// file through the DDL builder on a real server. "@schema" stands for the replay's schema and
// "@role:{name}" for a role of its own; the schema already holds the tables keyed (id, name, n
// DEFAULT 5), parent (id) and child.
const FILE = "../tests/fixtures/object_forms/requests.json";
const S = "@schema";

interface Sent {
  what: string;
  kind: FormKind;
  params: Record<string, unknown>;
}

type P = Record<string, unknown> & { action: Record<string, unknown> };
const edit = (params: Record<string, unknown>, patch: Record<string, unknown>, action: Record<string, unknown> = {}): P => {
  const p = params as P;
  return { ...p, ...patch, action: { ...p.action, ...action } };
};
const op = (params: Record<string, unknown>, next: string, action: Record<string, unknown> = {}): P => ({
  ...(params as P),
  action: { op: next, ...action },
});

function tableRequests(): Sent[] {
  // A new table: the first row is the key, an int8 auto-increment, a varchar(40), and a key to parent.
  const id = { ...newRow(true), name: "id", type: "int8", auto_increment: true };
  const label = { ...newRow(false), name: "label", type: "varchar", params: "40" };
  const parentId = { ...newRow(false), name: "parent_id", type: "int4" };
  const fk = foreignKeyOf([{ local: "parent_id", referenced: "id" }], S, "parent", "CASCADE", "NO ACTION");
  const create: TableParams = { schema: S, name: "items", action: { op: "create", columns: [id, label, parentId], foreign_keys: [fk] } };
  // An edit of keyed as the explorer loaded it: a rename and an added column.
  const found = [pk("id", { data_type: "integer" }), column("name"), column("n", { data_type: "integer", default_value: "5" })];
  const rows = rowsOf(found);
  rows[1] = { ...rows[1]!, name: "title" };
  const opened = defaultFormParams("table", { schema: S, name: "keyed" }, "edit", S) as unknown as TableParams;
  const edited: TableParams = {
    ...opened,
    action: { ...opened.action, columns: [...rows, { ...newRow(false), name: "note" }], old_columns: found.map((c) => ({ name: c.name, type: c.data_type, nullable: c.is_nullable, default: c.default_value, is_pk: c.is_pk })), rls: "force" },
  };
  return [
    { what: "table create", kind: "table", params: tableRequest(create, { mode: "create", sqlite: false }) },
    { what: "table edit", kind: "table", params: tableRequest(edited, { mode: "edit", sqlite: false }) },
    { what: "table options", kind: "table", params: { schema: S, name: "keyed", action: optionsAction(edited.action)! } },
  ];
}

function indexAndConstraints(): Sent[] {
  const index = edit(defaultFormParams("index", null, "create", S), { table: "items", name: "items_label" }, { unique: true, method: "btree", columns: ["label"], predicate: "label IS NOT NULL" });
  const check = edit(defaultFormParams("constraint", null, "create", S), { table: "keyed", name: "keyed_n_positive" }, { expression: "n > 0" });
  const unique = op(edit(check, { table: "items", name: "items_label_unique" }), "unique", { columns: ["label"] });
  const parent: TableNode = {
    schema: S,
    name: "parent",
    table_type: "BASE TABLE",
    columns: [{ name: "id", data_type: "int4", is_pk: true, is_fk: false, is_unique: true, is_nullable: false, fk_ref: null }],
  };
  const foreign = op(edit(check, { table: "child", name: "child_parent_again" }), "foreign_key", {
    columns: ["parent_id"],
    ...referenceChoice(parent, ["parent_id"]),
    on_delete: "CASCADE",
  });
  return [
    { what: "index create", kind: "index", params: index },
    { what: "constraint check", kind: "constraint", params: check },
    { what: "constraint unique", kind: "constraint", params: unique },
    { what: "constraint foreign key", kind: "constraint", params: foreign },
    { what: "index drop", kind: "index", params: dropParams("index", { schema: S, table: "items", name: "items_label" }) },
    { what: "constraint drop", kind: "constraint", params: dropParams("constraint", { schema: S, table: "keyed", name: "keyed_n_positive" }) },
  ];
}

function sequences(): Sent[] {
  const created = edit(defaultFormParams("sequence", null, "create", S), { name: "counter" });
  const item = { schema: S, name: "counter", start_value: "1", min_value: "1", max_value: "9223372036854775807", increment: "1", cycle: false };
  const opened = defaultFormParams("sequence", item, "edit", S);
  return [
    { what: "sequence create", kind: "sequence", params: created },
    { what: "sequence alter", kind: "sequence", params: edit(opened, {}, { op: "alter", increment: "2", cycle: true }) },
    { what: "sequence restart", kind: "sequence", params: edit(opened, {}, { op: "restart", with: "10" }) },
    { what: "sequence drop", kind: "sequence", params: dropParams("sequence", item) },
  ];
}

function enums(): Sent[] {
  const created = edit(defaultFormParams("enum", null, "create", S), { name: "mood" }, { labels: ["sad", "ok"] });
  const opened = defaultFormParams("enum", { schema: S, name: "mood", labels: ["sad", "ok"] }, "edit", S);
  return [
    { what: "enum create", kind: "enum", params: created },
    { what: "enum add value", kind: "enum", params: op(opened, "add_value", { labels: ["sad", "ok"], value: "happy", if_not_exists: true, before: null, ...placeValue("after", "ok") }) },
    { what: "enum rename value", kind: "enum", params: op(opened, "rename_value", { labels: ["sad", "ok"], from: "sad", to: "blue" }) },
    { what: "enum rename type", kind: "enum", params: op(opened, "rename_type", { labels: ["sad", "ok"], new_name: "feeling" }) },
    { what: "enum drop", kind: "enum", params: dropParams("enum", { schema: S, name: "feeling" }) },
  ];
}

function routines(): Sent[] {
  const created = edit(defaultFormParams("function", null, "create", S), { name: "add_one" }, {
    args: [{ mode: "in", name: "x", type: "integer" }],
    return_type: "integer",
    language: "sql",
    body: "select x + 1",
    volatility: "IMMUTABLE",
    strict: true,
  });
  // Edited as the form reads the server's definition of it, with a new body.
  const source = "CREATE OR REPLACE FUNCTION app.add_one(x integer)\n RETURNS integer\n LANGUAGE sql\n IMMUTABLE STRICT\nAS $function$select x + 1$function$\n";
  const read = readRoutineDefinition({ source, argument_names: ["x"], argument_modes: [] });
  const opened = { schema: S, name: "add_one", is_procedure: false, action: { ...read.action, body: "select x + 2" } };
  const procedure = edit(defaultFormParams("procedure", null, "create", S), { name: "touch_keyed" }, { body: "begin update keyed set n = n; end" });
  const stamp = edit(defaultFormParams("function", null, "create", S), { name: "stamp" }, { return_type: "trigger", body: "begin return new; end" });
  return [
    { what: "function create", kind: "function", params: created },
    { what: "function edit", kind: "function", params: opened },
    { what: "function drop", kind: "function", params: dropParams("function", { schema: S, name: "add_one", argument_types: ["integer"] }) },
    { what: "procedure create", kind: "procedure", params: procedure },
    { what: "procedure drop", kind: "procedure", params: dropParams("procedure", { schema: S, name: "touch_keyed", argument_types: [] }) },
    { what: "trigger function create", kind: "function", params: stamp },
  ];
}

function triggers(): Sent[] {
  const created = edit(defaultFormParams("trigger", null, "create", S), { name: "keyed_stamp" }, { table: "keyed", events: ["INSERT", "UPDATE"], function_name: "stamp" });
  const item = { schema: S, name: "keyed_stamp", table_name: "keyed", action_timing: "BEFORE", event_manipulation: "INSERT", action_orientation: "ROW" };
  const opened = defaultFormParams("trigger", item, "edit", S);
  return [
    { what: "trigger create", kind: "trigger", params: created },
    { what: "trigger disable", kind: "trigger", params: op(opened, "disable", { table: "keyed" }) },
    { what: "trigger enable", kind: "trigger", params: op(opened, "enable", { table: "keyed" }) },
    { what: "trigger drop", kind: "trigger", params: dropParams("trigger", { ...item, table: "keyed" }) },
  ];
}

function extensions(): Sent[] {
  const created = edit(defaultFormParams("extension", null, "create", S), { name: "isn" });
  return [
    { what: "extension create", kind: "extension", params: created },
    { what: "extension drop", kind: "extension", params: dropParams("extension", { schema: S, name: "isn" }) },
  ];
}

function roles(): Sent[] {
  const group = edit(defaultFormParams("role", null, "create", ""), { name: "@role:group" });
  const member = toggleMember([], [], "@role:group");
  const writer = edit(defaultFormParams("role", null, "create", ""), { name: "@role:writer" }, {
    login: true,
    password: "secret-1",
    connection_limit: connectionLimit("3"),
    ...member,
    admin_members: ["@role:group"],
  });
  const found = {
    name: "@role:writer",
    can_login: true,
    superuser: false,
    create_db: false,
    create_role: false,
    inherit: true,
    replication: false,
    bypass_rls: false,
    connection_limit: 3,
    valid_until: null,
    memberships: [{ role: "@role:group", member: "@role:writer", grantor: "postgres", admin_option: true }],
  };
  const opened = defaultFormParams("role", found, "edit", "") as P;
  const unticked = toggleMember(opened.action.members as string[], opened.action.admin_members as string[], "@role:group");
  const grant = privilegeRequest("grant", "table", S, "keyed", ["SELECT", "INSERT"], "@role:writer", false);
  return [
    { what: "role create (group)", kind: "role", params: group },
    { what: "role create", kind: "role", params: writer },
    { what: "role edit", kind: "role", params: edit(opened, {}, { ...unticked, createdb: true, connection_limit: connectionLimit("") }) },
    { what: "role grant", kind: "role", params: grant },
    { what: "role revoke", kind: "role", params: privilegeRequest("revoke", "table", S, "keyed", ["SELECT", "INSERT"], "@role:writer", false) },
    { what: "role drop", kind: "role", params: dropParams("role", { name: "@role:writer" }) },
    { what: "role drop (group)", kind: "role", params: dropParams("role", { name: "@role:group" }) },
  ];
}

const REQUESTS: Sent[] = [
  ...tableRequests(),
  ...indexAndConstraints(),
  ...sequences(),
  ...enums(),
  ...routines(),
  ...triggers(),
  ...extensions(),
  ...roles(),
  { what: "table drop", kind: "table", params: dropParams("table", { schema: S, name: "items" }) },
];

// Row identifiers are the interface's own and change from run to run.
const stable = (value: unknown): unknown =>
  JSON.parse(JSON.stringify(value, (key, v: unknown) => (key === "id" && typeof v === "string" && v.startsWith("row-") ? undefined : v)));

describe("requests of the forms", () => {
  it("are the checked-in file the backend replays", () => {
    const text = `${JSON.stringify(stable(REQUESTS), null, 2)}\n`;
    if (process.env.MAROVENT_WRITE_FIXTURES === "1") writeFileSync(FILE, text);
    expect(readFileSync(FILE, "utf8")).toBe(text);
  });

  it("cover every kind, in both modes and with a drop", () => {
    const kinds = new Set(REQUESTS.map((r) => r.kind));
    expect([...kinds].sort()).toEqual(["constraint", "enum", "extension", "function", "index", "procedure", "role", "sequence", "table", "trigger"]);
    for (const kind of kinds) {
      if (kind === "function" || kind === "procedure") continue;
      expect(REQUESTS.some((r) => r.kind === kind && (r.params as P).action.op === "drop")).toBe(true);
    }
  });
});
